/*
 * Gives the CLI11 parser its Japanese help text and turns its parse errors into one Japanese line.
 * The help is set up in two steps around the adding of commands. The formatter and the option
 * defaults go on the application first, because subcommands inherit them when they are created;
 * the command headings come last, because they are set on the commands that exist by then. Errors
 * are recognised by matching the English text of the exception against a table of patterns, so the
 * table depends on CLI11's exact wording.
 */
#include "CliUsage.h"

#include <regex>

void UseJapaneseHelp(CLI::App& app) {
    auto format = std::make_shared<CLI::Formatter>();
    format->label("Usage", "使い方");
    format->label("OPTIONS", "オプション");
    format->label("SUBCOMMAND", "コマンド");
    format->label("SUBCOMMANDS", "コマンド");
    format->label("Positionals", "引数");
    format->label("REQUIRED", "（必須）");
    format->label("Needs", "必要なもの");
    format->label("Excludes", "同時に使えないもの");
    format->label("Env", "環境変数");
    format->label("TEXT", "文字列");
    format->label("INT", "整数");
    format->label("UINT", "整数");
    format->label("FLOAT", "数");
    app.formatter(format);
    app.option_defaults()->group("オプション");
    app.set_help_flag("-h,--help", "この説明を表示する");
    app.footer("終了コード：0 すべて処理した、1 処理できないファイルがあった、2 コマンドラインの誤り");
}

void NameCommandGroups(CLI::App& app) {
    // The empty filter selects the overload that returns all subcommands; without an argument
    // CLI11 returns those found on the parsed command line.
    for (CLI::App* command : app.get_subcommands({})) {
        command->group("コマンド");
        // A command's help flag is made before it takes the defaults of the options' group.
        if (CLI::Option* help = command->get_help_ptr()) help->group("オプション");
    }
}

namespace {

struct TTranslation {
    std::regex pattern;
    std::string text; // $1, $2, ... for the pattern's groups
};

// CLI11's sentences, each with the one line we say instead.
const std::vector<TTranslation>& Translations() {
    // Compiled once, on the first usage error. The first match wins, so a narrow sentence has to
    // stand before a general one: "A subcommand is required" would also match "(.+) is required".
    static const std::vector<TTranslation> table = [] {
        std::vector<TTranslation> t;
        auto add = [&t](const char* pattern, const char* text) { t.push_back({std::regex(pattern), text}); };
        add(R"(^A subcommand is required$)",
            "コマンドを指定して下さい（convert、list、info、resave、render、pdf、print）。使い方は tintora-cli --help");
        add(R"(^The following arguments? (?:was|were) not expected: (.*)$)", "余分な引数です：$1");
        // Has to stay ahead of the general "not in" pattern, which would match too and lose the
        // limits. "--jobs: Value 300 not in range 1 to 256" becomes "--jobs の値 300 が 1〜256
        // の範囲にありません".
        add(R"(^(\S+): Value (.*) not in range (.*) to (.*)$)", "$1 の値 $2 が $3〜$4 の範囲にありません");
        add(R"(^(.+) is required$)", "$1 を指定して下さい");
        add(R"(^(\S+) excludes (\S+)$)", "$1 と $2 は同時に指定できません");
        add(R"(^(\S+) requires (\S+)$)", "$1 には $2 も指定して下さい");
        add(R"(^Expected exactly (\d+) arguments? to (\S+), got (\d+)$)", "$2 に値を指定して下さい");
        add(R"(^(\S+): (\d+) required (.+) missing$)", "$1 に値を指定して下さい");
        add(R"(^(\S+): At Most (\d+) required but received (\d+)$)", "$1 は$2回までです");
        add(R"(^(\S+): too many inputs for a flag$)", "$1 は値をとりません");
        add(R"(^The value (.*) is not an allowed value for (\S+)$)", "$2 の値 $1 は使えません");
        add(R"(^Could not convert: (\S+) = (.*)$)", "$1 の値 $2 は数ではありません");
        add(R"(^(\S+): Value (.*) not in (.*)$)", "$1 の値 $2 は使えません");
        return t;
    }();
    return table;
}

} // namespace

std::string UsageErrorText(const CLI::ParseError& error) {
    const std::string said = error.what();
    for (const TTranslation& t : Translations()) {
        std::smatch found;
        // The match holds iterators into said, which is why the message is kept in a named string
        // until format has run.
        if (std::regex_match(said, found, t.pattern)) return found.format(t.text);
    }
    // Our own checks already speak Japanese; anything else keeps its words behind ours.
    for (unsigned char c : said)
        if (c >= 0x80) return said;
    return "コマンドラインが正しくありません（" + said + "）";
}

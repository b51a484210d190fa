#pragma once

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include <filesystem>
#include <functional>
#include <vector>

#include "FileHelpers.h"
#include "TempFolder.h"
#include "UiPrompts.h"

namespace tintora::test {

// Records what the user would have seen and heard; modal dialogs are answered by onExec
// (rejected when it is not set), so that nothing waits for a user.
struct TRecordingPrompts : TUiPrompts {
    struct Message {
        QString text;
        QMessageBox::Icon icon;
    };
    int beeps = 0;
    std::vector<Message> messages;
    std::vector<QString> dialogs; // objectName of each dialog run
    // Receives the open request's own dialog, so a test can work its controls before returning the
    // result code.
    std::function<int(QDialog&)> onExec;

    void Beep() override { ++beeps; }
    void MessageShow(QWidget*, const QString& text, QMessageBox::Icon icon) override {
        messages.push_back({text, icon});
    }
    int Exec(QDialog& dialog) override {
        dialogs.push_back(dialog.objectName());
        return onExec ? onExec(dialog) : int(QDialog::Rejected);
    }
    // The questions asked, each answered with askAnswer.
    std::vector<QString> questions;
    bool askAnswer = true;
    bool Ask(QWidget*, const QString& question) override {
        questions.push_back(question);
        return askAnswer;
    }
};

inline QString Q(const std::filesystem::path& p) {
    return QString::fromStdU16String(TextFromPath(p));
}

inline std::filesystem::path SamplesJww() {
    return std::filesystem::path(TINTORA_SAMPLES_DIR) / "jww";
}

// Copies sample drawings into folder, writable, so the samples themselves are never touched.
inline void CopySamples(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    for (const std::string& name : names) {
        // The names hold UTF-8 bytes; going through u8string keeps Japanese names right whatever
        // the narrow encoding is.
        const fs::path target = folder / fs::path(std::u8string(name.begin(), name.end()));
        fs::copy_file(SamplesJww() / fs::path(std::u8string(name.begin(), name.end())), target,
                      fs::copy_options::overwrite_existing);
        // The copy can inherit a sample's read-only permission.
        fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    }
}

// A file of size bytes, with its folder.
inline void WriteBytes(const std::filesystem::path& p, std::size_t size) {
    std::filesystem::create_directories(p.parent_path());
    WriteFileReplacing(p, std::string(size, 'x'));
}

// The window's folders of the user's own files (see UserFolders) follow Qt's test mode too, for
// this process and the programs it starts, so that no test reads or writes the user's real ones.
inline void UserFoldersOfTestMode() {
    const auto folder = [](QStandardPaths::StandardLocation location) {
        return QFile::encodeName(QStandardPaths::writableLocation(location));
    };
    qputenv("XDG_CONFIG_HOME", folder(QStandardPaths::GenericConfigLocation));
    qputenv("XDG_CACHE_HOME", folder(QStandardPaths::GenericCacheLocation));
}

} // namespace tintora::test

#define TINTORA_REQUIRE_SAMPLES()                                                                            \
    do {                                                                                                     \
        if (!std::filesystem::is_directory(tintora::test::SamplesJww())) QSKIP("no sample drawings");        \
    } while (false)

#define TINTORA_UI_TEST_MAIN(TestClass)                                                                      \
    int main(int argc, char** argv) {                                                                        \
        QStandardPaths::setTestModeEnabled(true);                                                            \
        tintora::test::UserFoldersOfTestMode();                                                              \
        QApplication app(argc, argv);                                                                        \
        QApplication::setApplicationName(QStringLiteral("Tintora"));                                         \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

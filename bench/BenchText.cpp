// Code page 932 <-> UTF-16 on the strings a drawing holds: short Japanese texts mixed with
// ASCII, and pure ASCII names.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "TextCodec.h"

namespace {

using namespace tintora;

// Texts like those of a drawing's layers, texts and dimensions.
std::vector<std::u16string> SampleTexts(bool japanese) {
    // Full-width, half-width and plain ASCII pieces side by side, so that the codec meets one-byte
    // and two-byte characters within one text.
    const std::u16string words[] = {u"平面図", u"通り芯",  u"1,820",   u"ＧＬ＋５００", u"W=900",
                                    u"寝室",   u"階段 UP", u"S=1/100", u"ｶﾀｶﾅ",         u"①"};
    std::vector<std::u16string> texts;
    for (int i = 0; i < 1000; ++i) {
        std::u16string t;
        // Texts have one to five pieces. For i = 7 there are three: words 7, 8 and 9, or in the
        // ASCII case LAYER-ALAYER-BLAYER-C.
        for (int k = 0; k < 1 + i % 5; ++k)
            t += japanese ? words[(i + k) % 10]
                          : u"LAYER-" + std::u16string(1, static_cast<char16_t>(u'A' + k));
        texts.push_back(t);
    }
    return texts;
}

// The code page 932 bytes are made before the loop, so only the way back to UTF-16 is timed.
void ToUtf16(benchmark::State& state, bool japanese) {
    std::vector<std::string> bytes;
    std::int64_t total = 0;
    for (const auto& t : SampleTexts(japanese)) {
        bytes.push_back(Utf16ToCp932(t));
        total += static_cast<std::int64_t>(bytes.back().size());
    }
    for (auto _ : state)
        for (const auto& b : bytes)
            benchmark::DoNotOptimize(Cp932ToUtf16(b));
    state.SetBytesProcessed(state.iterations() * total);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void ToCp932(benchmark::State& state, bool japanese) {
    const std::vector<std::u16string> texts = SampleTexts(japanese);
    std::int64_t total = 0;
    // Two bytes per UTF-16 unit, the size of the input. Both directions count what they read, so
    // W=900 is 10 bytes here but 5 in ToUtf16, and their byte rates do not compare directly; the
    // item rates do.
    for (const auto& t : texts)
        total += static_cast<std::int64_t>(t.size() * 2);
    for (auto _ : state)
        for (const auto& t : texts)
            benchmark::DoNotOptimize(Utf16ToCp932(t));
    state.SetBytesProcessed(state.iterations() * total);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

} // namespace

// The shown name gives the codec function that is timed, in place of the name of the function
// here.
BENCHMARK_CAPTURE(ToUtf16, japanese, true)->Name("Cp932ToUtf16/japanese");
BENCHMARK_CAPTURE(ToUtf16, ascii, false)->Name("Cp932ToUtf16/ascii");
BENCHMARK_CAPTURE(ToCp932, japanese, true)->Name("Utf16ToCp932/japanese");
BENCHMARK_CAPTURE(ToCp932, ascii, false)->Name("Utf16ToCp932/ascii");

/*
 * Checks how a drawing's memo appears in the text DescribeDrawing returns, by searching that text
 * for the memo together with the line that follows it.
 */
#include "AppTestSupport.h"
#include "DrawingReport.h"

using namespace tintora;
using namespace tintora::test;

// The memo's lines, indented under the first; line breaks at its end start no empty line.
TEST(DrawingReport, TheMemoKeepsItsLinesAndNoneAfterItsEnd) {
    // Each expected text runs on into nColorPrint, so an extra empty line after the memo makes the
    // search fail.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"平面図", "Memo: 平面図\nnColorPrint"},
        {u"平面図\r\n", "Memo: 平面図\nnColorPrint"},
        {u"平面図\n\r\n", "Memo: 平面図\nnColorPrint"},
        {u"一\r\n二", "Memo: 一\n      二\nnColorPrint"},
        {u"一\r\n\r\n三\r\n", "Memo: 一\n      \n      三\nnColorPrint"},
        {u"", "Memo: \nnColorPrint"},
    };
    for (const auto& [memo, expected] : cases) {
        TJwwData doc;
        MakeEmptyDrawing(doc, 600);
        doc.Enthd.strMemo = memo;
        EXPECT_NE(DescribeDrawing(doc).find(expected), std::string::npos)
            << U8(memo) << " gave:\n"
            << DescribeDrawing(doc);
    }
}

/*
 * Checks the preparation of previews, first by direct calls to PreparePreview and then through
 * TPreviewPreparer, which works in the background. The direct tests compare the Before and After
 * display lists of drawings written to a temporary folder. The background tests use Gate to hold
 * the work at a known point, so that a newer request or a cancel arrives while a drawing is in
 * hand, with no reliance on timing. Gate has to outlive the preparer, whose callbacks use it.
 */
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "PreviewPrepare.h"
#include "render/RenderTestSupport.h"

namespace tintora::test {
namespace {

// A drawing file of one line in pen 2, which prints in colour.
std::filesystem::path WriteDrawing(const std::filesystem::path& folder, const std::string& name) {
    TJwwData doc;
    MakePrintingDrawing(doc);
    Add(doc, Line(0, 0, 10, 0, Pen(2)));
    const auto file = folder / name;
    // EXPECT_TRUE and not ASSERT_TRUE, since a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(doc.FileOut(file, 600)) << doc.LastError().Text;
    return file;
}

TEST(PreparePreview, BeforeAndAfterTheConversion) {
    TempDir dir;
    const auto file = WriteDrawing(dir.path(), "plan.jww");
    TColorSettings monochrome;
    monochrome.PrtColorMode = 0;
    const TPreview preview = PreparePreview(file, monochrome, dir.path() / "work");
    ASSERT_TRUE(preview.Ok);
    ASSERT_EQ(preview.Before.Items.size(), 1u);
    ASSERT_EQ(preview.After.Items.size(), 1u);
    EXPECT_EQ(preview.Before.Items[0].Colour, static_cast<std::uint32_t>(PenColour(2)));
    // Only the After list follows the settings: mode 0 turns the pen's colour into 0, while Before
    // keeps it.
    EXPECT_EQ(preview.After.Items[0].Colour, 0u);

    // The extension is right but the content is not, so the failure has to come from reading. The
    // unnamed stream closes at the end of the statement, which puts the text on disk before the
    // next call.
    std::ofstream(dir.path() / "note.jww") << "not a drawing";
    const TPreview bad = PreparePreview(dir.path() / "note.jww", monochrome, {});
    EXPECT_FALSE(bad.Ok);
    EXPECT_FALSE(bad.Error.empty());
}

// The preview shows the texts' print-time macros replaced from the drawing's file, as printing does.
TEST(PreparePreview, TheTextsMacrosAreReplacedAsTheyPrint) {
    TempDir dir;
    const auto folder = dir.path() / u8"現場 A";
    std::filesystem::create_directories(folder);
    TJwwData doc;
    MakePrintingDrawing(doc);
    Add(doc, Text(u"図名 &f"));
    Add(doc, Text(u"&F1"));
    const auto file = folder / u8"平面 図.jww";
    ASSERT_TRUE(doc.FileOut(file, 600)) << doc.LastError().Text;
    const TPreview preview = PreparePreview(file, TColorSettings{}, {});
    ASSERT_TRUE(preview.Ok);
    for (const TDisplayList* list : {&preview.Before, &preview.After}) {
        ASSERT_EQ(list->Texts.size(), 2u);
        // &f gives the file's name without its extension, and &F1 the name of the folder that
        // holds it.
        EXPECT_EQ(list->Texts[0].Str, u"図名 平面 図");
        EXPECT_EQ(list->Texts[1].Str, u"現場 A");
    }
}

// Holds the preparation of one drawing after its reading until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false;
    std::vector<std::filesystem::path> delivered;

    // The wait gives up the mutex, so Release can take it. Both flags stay set, so a notification
    // sent before the other side waits is not lost, and a later Hold returns at once.
    void Hold() {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    }
    void WaitEntered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    void Release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    void Deliver(const TPreview& p) {
        const std::lock_guard lock(mutex);
        delivered.push_back(p.File);
        changed.notify_all();
    }
    void WaitDelivered(std::size_t n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return delivered.size() >= n; });
    }
};

TEST(PreviewPreparer, ANewerRequestWinsOverAnOlderSlowOne) {
    TempDir dir;
    const auto slow = WriteDrawing(dir.path(), "slow.jww");
    const auto next = WriteDrawing(dir.path(), "next.jww");
    Gate gate;
    {
        TPreviewPreparer preparer([&](std::shared_ptr<const TPreview> p) { gate.Deliver(*p); });
        preparer.AfterRead = [&](const std::filesystem::path& file) {
            if (file == slow) gate.Hold();
        };
        preparer.Request(slow, {});
        gate.WaitEntered();
        // The older drawing is still held here, so its result is already out of date when Release
        // lets it go on.
        const std::uint64_t wanted = preparer.Request(next, {});
        gate.Release();
        gate.WaitDelivered(1);
        EXPECT_EQ(preparer.Latest(), wanted);
    } // the worker has ended: nothing more can come
    // Either drawing would have satisfied WaitDelivered(1), so the count and the name are checked
    // once no more deliveries are possible.
    ASSERT_EQ(gate.delivered.size(), 1u);
    EXPECT_EQ(gate.delivered[0], next);
}

TEST(PreviewPreparer, ACancelledRequestIsNeverDelivered) {
    TempDir dir;
    const auto file = WriteDrawing(dir.path(), "plan.jww");
    Gate gate;
    {
        TPreviewPreparer preparer([&](std::shared_ptr<const TPreview> p) { gate.Deliver(*p); });
        preparer.AfterRead = [&](const std::filesystem::path&) { gate.Hold(); };
        preparer.Request(file, {});
        // Waiting first makes sure the cancel meets a request whose drawing has been read, not one
        // still queued.
        gate.WaitEntered();
        preparer.Cancel();
        // Must come before the closing brace: the preparer's end waits for the worker, which would
        // otherwise stay in Hold for good.
        gate.Release();
    }
    EXPECT_TRUE(gate.delivered.empty());
}

} // namespace
} // namespace tintora::test

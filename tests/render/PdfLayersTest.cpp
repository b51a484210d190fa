#include <map>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "PdfTestSupport.h"
#include "RenderTestSupport.h"
#include "TextCodec.h"

namespace tintora::test {
namespace {

using nlohmann::json;

// A PDF's objects as qpdf's JSON gives them, references followed.
class TPdfObjects {
public:
    explicit TPdfObjects(const std::filesystem::path& pdf) {
        const TRun run = RunTool("qpdf --json=2 --json-key=qpdf " + Quoted(pdf));
        EXPECT_EQ(run.Status, 0) << run.Out;
        objects_ = json::parse(run.Out, nullptr, false)["qpdf"][1];
    }
    const json& Trailer() const { return objects_["trailer"]["value"]; }
    const json& Root() const { return Get(Trailer()["/Root"]); }
    // The object a value refers to, or the value itself.
    const json& Get(const json& value) const {
        static const std::regex reference(R"(\d+ 0 R)");
        if (value.is_string() && std::regex_match(value.get<std::string>(), reference))
            return objects_["obj:" + value.get<std::string>()]["value"];
        return value;
    }
    // The text of a PDF text string ("u:..." in qpdf's JSON).
    static std::string Text(const json& value) {
        const std::string s = value.is_string() ? value.get<std::string>() : "";
        return s.rfind("u:", 0) == 0 ? s.substr(2) : s;
    }
    std::string OcgName(const json& ref) const { return Text(Get(ref)["/Name"]); }
    // The object of that number as qpdf's JSON shows it ("value" or "stream"), and how many there are.
    const json& Object(int number) const { return objects_["obj:" + std::to_string(number) + " 0 R"]; }
    int Count() const {
        return static_cast<int>(std::count_if(objects_.items().begin(), objects_.items().end(),
                                              [](const auto& item) { return item.key().rfind("obj:", 0) == 0; }));
    }

private:
    json objects_;
};

// The /Order tree as text: an OCG by its name, a nested array in brackets, a label as "<label>".
std::string OrderText(const TPdfObjects& pdf, const json& order) {
    std::string text;
    for (const json& entry : order) {
        if (!text.empty()) text += " ";
        if (entry.is_array())
            text += "[" + OrderText(pdf, entry) + "]";
        else if (entry.get<std::string>().rfind("u:", 0) == 0)
            text += "<" + TPdfObjects::Text(entry) + ">";
        else
            text += pdf.OcgName(entry);
    }
    return text;
}

// A drawing whose layers are spread over the sheet, so that each group's items have places of
// their own: group 0 (一般図) on the left, its layer 1 named, layer 2 not; group A (unnamed) on
// the right with its layer F named; a block placed on layer 0-1 whose contents lie on group 5;
// and a hidden layer 3-4 whose line prints nothing. The layers alternate in drawing order.
class PdfLayers : public ::testing::Test {
protected:
    void SetUp() override {
        MakePrintingDrawing(doc, 700);
        doc.EntLgrp[0].aStrGLayName = u"一般図";
        doc.EntLay[0 * 16 + 1].aStrLayName = u"通り芯";
        // Among its UTF-16 bytes a backslash (小, 5C 0F) and a carriage return (不, 4E 0D), which a
        // string in the file must escape.
        doc.EntLay[10 * 16 + 15].aStrLayName = u"小物(不要)";
        doc.EntLgrp[3].aStrGLayName = u"隠し";
        doc.EntLay[3 * 16 + 4].aStrLayName = u"非表示";
        doc.EntLay[3 * 16 + 4].aanLay = 0;
        const auto on = [](TEntJwwAttr att, std::uint16_t group, std::uint16_t layer) {
            att.nGLayer = group;
            att.nLayer = layer;
            return att;
        };
        for (int i = 0; i < 3; ++i) {
            const double y = -80 + 60.0 * i;
            Add(doc, Line(-190, y, -80, y, on(Pen(1), 0, 1)));
            Add(doc, TEntJwwSolid{on(Pen(6), 10, 15), 100, y, 180, y, 180, y + 20, 100, y + 20, 0});
            Add(doc, Line(-190, y + 10, -80, y + 10, on(Pen(2), 0, 2)));
            Add(doc, Line(-50, y, 50, y, on(Pen(1), 3, 4)));
        }
        TEntJwwBlockDef& def = Define(doc, 1, u"柱");
        TEntJwwLine inner = Line(0, 0, 20, 20, on(Pen(3), 5, 0));
        Add(def, inner);
        TEntJwwBlock placed = Insert(1, -150, 80);
        placed.att = on(placed.att, 0, 1);
        Add(doc, placed);
        doc.MakeBlockTree();
    }

    // The drawing's page as PDF written straight from it (as the batches write it), or flat.
    std::filesystem::path Write(const std::string& name, bool layered = true) {
        const auto pdf = work.path() / (name + ".pdf");
        EXPECT_FALSE(WritePdfFile(pdf, [&](TPdfDocument& d) {
            d.SetLayered(layered);
            d.AddPage(doc);
            return true;
        }));
        return pdf;
    }

    TempDir work;
    TJwwData doc;
};

TEST_F(PdfLayers, EachPrintingGroupAndLayerIsNamedOptionalContentInATree) {
    SKIP_WITHOUT_PDF_CHECK();
    const TDisplayList list = MakeDisplayList(doc);
    std::set<std::pair<int, int>> layers;
    for (const TDisplayItem& item : list.Items) layers.emplace(item.Group, item.Layer);
    EXPECT_EQ(layers, (std::set<std::pair<int, int>>{{0, 1}, {0, 2}, {10, 15}})) << "the block's line is on 0-1";

    const auto pdf = Write("layers");
    const std::vector<std::string> names = {"0 一般図", "0-1 通り芯", "[0-2]", "[A]", "A-F 小物(不要)"};
    if (!HostCheckFolder().empty()) LeaveForHostCheck(pdf, "layers", {1, 0, {}, names});
    if (!HaveTools()) return;
    EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf)).Status, 0);
    const TPdfObjects objects(pdf);
    const json& properties = objects.Get(objects.Root()["/OCProperties"]);
    ASSERT_TRUE(properties.is_object()) << "no /OCProperties";
    std::vector<std::string> ocgs;
    for (const json& ref : properties["/OCGs"]) {
        EXPECT_EQ(objects.Get(ref)["/Type"], "/OCG");
        ocgs.push_back(objects.OcgName(ref));
    }
    EXPECT_EQ(ocgs, names) << "one for each printing group and layer, none for the hidden layer";
    const json& shown = properties["/D"];
    EXPECT_EQ(shown["/BaseState"], "/ON");
    EXPECT_TRUE(shown.contains("/Name"));
    EXPECT_FALSE(shown.contains("/OFF"));
    EXPECT_EQ(OrderText(objects, shown["/Order"]), "0 一般図 [0-1 通り芯 [0-2]] [A] [A-F 小物(不要)]");

    const json& info = objects.Get(objects.Trailer()["/Info"]);
    EXPECT_EQ(TPdfObjects::Text(info["/Creator"]).rfind("Tintora ", 0), 0u) << info.dump();
    for (const char* date : {"/CreationDate", "/ModDate"})
        EXPECT_TRUE(std::regex_match(TPdfObjects::Text(info[date]), std::regex(R"(D:\d{14}Z)"))) << info.dump();

    // A layer's content inside its group's, the group switched only where it changes.
    const std::string content = PlainPdf(pdf);
    EXPECT_NE(content.find("/OC/G0 BDC\n/OC/L0-1 BDC\n"), std::string::npos);
    EXPECT_NE(content.find("EMC\n/OC/L0-1 BDC\n"), std::string::npos) << "a layer of the same group: its group stays open";
    EXPECT_NE(content.find("EMC EMC\n/OC/GA BDC\n/OC/LA-F BDC\n"), std::string::npos);
}

// The small objects (page, layers, catalog) gathered in compressed object streams behind a
// cross-reference stream, every object the writer numbered read back by qpdf; so that the layers
// of a small plan, a few hundred lines and a label on each of its layers, add at most a twentieth
// to its PDF, and so to the sample drawings' PDFs together.
TEST_F(PdfLayers, SmallObjectsAreInObjectStreamsAndTheLayersCostLittle) {
    SKIP_WITHOUT_PDF_TOOLS();
    struct Layer {
        std::uint16_t group, layer;
        const char16_t* label;
    };
    int k = 0;
    for (const Layer on :
         {Layer{0, 1, u"通り芯"}, Layer{0, 2, u"壁"}, Layer{10, 15, u"小物"}, Layer{5, 0, u"柱"}}) {
        TEntJwwAttr att = Pen(static_cast<std::uint16_t>(1 + k % 8));
        att.nGLayer = on.group;
        att.nLayer = on.layer;
        for (int i = 0; i < 100; ++i, ++k) {
            const double x = -180 + (k * 37) % 360, y = -130 + (k * 53) % 260;
            Add(doc, Line(x, y, x + 5 + k % 23, y + 3 + k % 17, att));
        }
        TEntJwwMoji text = Text(on.label, att);
        text.start_x = -150 + 0.6 * k;
        text.start_y = 120;
        Add(doc, text);
    }
    const auto layered = Write("layered"), flat = Write("flat", false);
    for (const auto& pdf : {layered, flat}) {
        EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf)).Status, 0);
        const TPdfObjects objects(pdf);
        EXPECT_EQ(objects.Trailer()["/Type"], "/XRef");
        const TRun xref = RunTool("qpdf --show-xref " + Quoted(pdf));
        ASSERT_EQ(xref.Status, 0) << xref.Out;
        // "7/0: compressed; stream = 8, index = 3" or "9/0: uncompressed; offset = 904"
        static const std::regex entry(R"((\d+)/0: (compressed|uncompressed);)");
        std::map<int, bool> packed;
        for (auto it = std::sregex_iterator(xref.Out.begin(), xref.Out.end(), entry); it != std::sregex_iterator();
             ++it)
            packed[std::stoi((*it)[1])] = (*it)[2] == "compressed";
        const int size = objects.Trailer()["/Size"].get<int>();
        EXPECT_EQ(static_cast<int>(packed.size()), size - 1) << xref.Out;
        EXPECT_EQ(objects.Count(), size - 1) << "objects qpdf reads, of the writer's numbers";
        const std::string info = objects.Trailer()["/Info"].get<std::string>();
        int streams = 0;
        for (const auto& [number, inStream] : packed) {
            const json& object = objects.Object(number);
            const bool stream = object.contains("stream");
            streams += stream && object["stream"]["dict"].value("/Type", std::string()) == "/ObjStm";
            // The document information keeps its dates in plain text.
            const bool plain = stream || std::to_string(number) + " 0 R" == info;
            EXPECT_EQ(inStream, !plain) << number << ": " << object.dump();
        }
        EXPECT_GE(streams, 1);
    }
    const double ratio = static_cast<double>(std::filesystem::file_size(layered)) /
                         static_cast<double>(std::filesystem::file_size(flat));
    EXPECT_LE(ratio, 1.05) << std::filesystem::file_size(layered) << " bytes layered, "
                           << std::filesystem::file_size(flat) << " flat";

    std::uintmax_t samples[2] = {0, 0}; // flat, layered
    for (const auto& drawing : SampleDrawings()) {
        TJwwData sample;
        ASSERT_TRUE(sample.FileIn(drawing)) << drawing;
        for (bool withLayers : {false, true}) {
            const auto pdf = work.path() / "sample.pdf";
            ASSERT_FALSE(WritePdfFile(pdf, [&](TPdfDocument& d) {
                d.SetLayered(withLayers);
                d.AddPage(sample, {}, DrawingFileFactsOf(drawing));
                return true;
            }));
            EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf)).Status, 0) << drawing;
            samples[withLayers] += std::filesystem::file_size(pdf);
        }
    }
    if (samples[0] > 0) {
        EXPECT_LE(static_cast<double>(samples[1]) / static_cast<double>(samples[0]), 1.05)
            << samples[1] << " bytes layered, " << samples[0] << " flat";
    }
}

// With every layer shown the page is the flat page; with one group hidden (mutool's -z) that
// group's items are gone and not a pixel else changes: it is the flat page of the drawing without them.
TEST_F(PdfLayers, AGroupSwitchedOffHidesItsItemsAndNothingElse) {
    SKIP_WITHOUT_PDF_TOOLS();
    if (RunTool("command -v mutool").Status != 0) GTEST_SKIP() << "mutool missing (mupdf-tools)";
    // Enough items for several content streams, a layer's stretch running across where they part.
    for (int i = 0; i < 40000; ++i) {
        TEntJwwAttr att = Pen(1);
        att.nGLayer = (i / 1000) % 2 == 0 ? 10 : 0;
        att.nLayer = att.nGLayer == 10 ? 15 : 2;
        const double x = -200 + (i % 400), y = -140 + (i / 400) * 0.5;
        Add(doc, Line(x, y, x + 0.3, y, att));
    }
    doc.MakeBlockTree();
    const auto layered = Write("layered");
    const TRun listing = RunTool("mutool draw -Y -o /dev/null " + Quoted(layered));
    // The listing numbers the optional content groups from 1, as -z takes them.
    std::map<std::string, int> numbers;
    const std::regex row(R"(layer (\d+) \(on\): ([^\n]+))");
    for (auto it = std::sregex_iterator(listing.Out.begin(), listing.Out.end(), row); it != std::sregex_iterator(); ++it)
        numbers[(*it)[2]] = std::stoi((*it)[1]);
    ASSERT_EQ(numbers.size(), 5u) << listing.Out;
    int rasters = 0;
    const auto raster = [&](const std::filesystem::path& pdf, const std::string& options) {
        const auto png = work.path() / ("raster-" + std::to_string(++rasters) + ".png");
        const TRun run = RunTool("mutool draw -r 20 " + options + " -o " + Quoted(png) + " " + Quoted(pdf));
        EXPECT_EQ(run.Status, 0) << run.Out;
        return ReadPng(png);
    };
    const TRaster all = raster(layered, "");
    const auto flat = Write("flat", false);
    const std::string flatPlain = PlainPdf(flat);
    EXPECT_EQ(flatPlain.find("/OCProperties"), std::string::npos) << "a flat page, as printing writes it, has no layers";
    EXPECT_EQ(flatPlain.find("/OC/"), std::string::npos);
    EXPECT_TRUE(all.Rgb == raster(flat, "").Rgb) << "all on: the flat page";

    struct Case {
        const char* group;
        std::uint16_t number;
    };
    for (const Case c : {Case{"0 一般図", 0}, Case{"[A]", 10}}) {
        ASSERT_TRUE(numbers.contains(c.group)) << c.group;
        const TRaster off = raster(layered, "-z " + std::to_string(numbers[c.group]));
        TDisplayList rest = MakeDisplayList(doc);
        std::erase_if(rest.Items, [&](const TDisplayItem& item) { return item.Group == c.number; });
        const auto expected = work.path() / (std::string("without-") + std::to_string(c.number) + ".pdf");
        ASSERT_FALSE(WritePdfFile(expected, [&](TPdfDocument& d) {
            d.SetLayered(false);
            d.AddPage(rest);
            return true;
        }));
        const TRaster reference = raster(expected, "");
        EXPECT_TRUE(off.Rgb != all.Rgb) << c.group << " hid nothing";
        EXPECT_TRUE(off.Rgb == reference.Rgb) << c.group << " hid more or less than its items";
    }
}

// A merged document: each drawing's groups under an entry of its name, each page drawing only
// with its own drawing's groups, and the pages labelled with the drawings' names.
TEST_F(PdfLayers, AMergedDocumentKeepsEachDrawingsLayersApart) {
    SKIP_WITHOUT_PDF_CHECK();
    TJwwData second;
    MakePrintingDrawing(second, 600);
    second.EntLgrp[2].aStrGLayName = u"寸法";
    second.EntLay[2 * 16 + 0].aStrLayName = u"dim\\(a)";
    TEntJwwAttr att = Pen(1);
    att.nGLayer = 2;
    att.nLayer = 0;
    Add(second, Line(0, 0, 100, 0, att));
    second.MakeBlockTree();
    const auto merged = work.path() / "merged.pdf";
    ASSERT_FALSE(WritePdfFile(merged, [&](TPdfDocument& d) {
        d.SetTitle(u"図面集");
        d.AddPage(doc, u"敷地図");
        d.AddPage(second, u"平面図");
        return true;
    }));
    if (!HostCheckFolder().empty())
        LeaveForHostCheck(merged, "merged-layers", {2, 0, {}, {"0 一般図", "A-F 小物(不要)", "2 寸法"}});
    if (!HaveTools()) return;
    EXPECT_EQ(RunTool("qpdf --check " + Quoted(merged)).Status, 0);
    const TPdfObjects objects(merged);
    const json& properties = objects.Get(objects.Root()["/OCProperties"]);
    EXPECT_EQ(OrderText(objects, properties["/D"]["/Order"]),
              "[<敷地図> 0 一般図 [0-1 通り芯 [0-2]] [A] [A-F 小物(不要)]] [<平面図> 2 寸法 [2-0 dim\\(a)]]");
    EXPECT_EQ(TPdfObjects::Text(objects.Get(objects.Trailer()["/Info"])["/Title"]), "図面集");

    const json& kids = objects.Get(objects.Root()["/Pages"])["/Kids"];
    ASSERT_EQ(kids.size(), 2u);
    const std::vector<std::set<std::string>> own = {{"0 一般図", "0-1 通り芯", "[0-2]", "[A]", "A-F 小物(不要)"},
                                                    {"2 寸法", "2-0 dim\\(a)"}};
    for (std::size_t p = 0; p < kids.size(); ++p) {
        std::set<std::string> used;
        for (const auto& [name, ref] : objects.Get(objects.Get(kids[p])["/Resources"])["/Properties"].items())
            used.insert(objects.OcgName(ref));
        EXPECT_EQ(used, own[p]) << "page " << p + 1;
    }

    const TRun labels = RunTool("qpdf --json=2 --json-key=pagelabels " + Quoted(merged));
    const json pageLabels = json::parse(labels.Out, nullptr, false)["pagelabels"];
    ASSERT_EQ(pageLabels.size(), 2u) << labels.Out;
    EXPECT_EQ(TPdfObjects::Text(pageLabels[0]["label"]["/P"]), "敷地図");
    EXPECT_EQ(TPdfObjects::Text(pageLabels[1]["label"]["/P"]), "平面図");
}

} // namespace
} // namespace tintora::test

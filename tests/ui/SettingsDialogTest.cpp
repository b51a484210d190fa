/*
 * Drives the settings dialog over a fresh window model in each test and compares three things: the
 * text of the colour edits, the colours of the swatches and the settings held by the model. Edits
 * and swatches are working copies: opening the dialog fills them from the model, and only OK
 * writes them back. Beeps and modal dialogs go to the recording prompts, so a test sets onExec
 * before it clicks a button that opens a dialog. Colours are integers with red in the lowest byte:
 * 0x123456 is R 86, G 52, B 18.
 */
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "JwwDocument.h"
#include "UiTestSupport.h"
#include "MainWindowModel.h"
#include "SettingsDialog.h"
#include "OutputVersions.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

// Qt Test runs the private slots as tests, so the helpers stand outside that section. A slot whose
// name ends in _data fills the table for its namesake, which then runs once per row.
class TestSettingsDialog : public QObject {
    Q_OBJECT

    static QLineEdit* ColourEdit(TSettingsDialog& form, int n) {
        // The edits are numbered straight through, three to a pen in the order red, green, blue:
        // pen k has 3k - 2 to 3k, so pen 4 has 10, 11 and 12. Callers use the result at once, so n
        // has to stay within 1 to 24.
        return form.findChild<QLineEdit*>(QStringLiteral("penRgbEdit%1").arg(n));
    }
    static QString EditText(TSettingsDialog& form, int n) { return ColourEdit(form, n)->text(); }
    static void Leave(QLineEdit* edit) {
        // The event can live on the stack because sendEvent handles it before it returns. Sending
        // it directly spares the test from moving the real focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }
    // Pen k gets R 3k, G 2k and B k, so pen 3 is 0x030609. The largest byte is 24, at pen 8, so no
    // channel carries into the next. Entry 0 stays as constructed, since pens count from 1.
    static TColorSettings Custom() {
        TColorSettings colors;
        colors.PrtColorMode = 1;
        for (int k = 1; k <= 8; ++k)
            colors.PrtColors[static_cast<std::size_t>(k)] = 0x010203 * k;
        return colors;
    }

private slots:
    void controlsByName() {
        TMainWindowModel model;
        TSettingsDialog form(model);
        QCOMPARE(form.windowTitle(), QStringLiteral("変換設定"));
        QCOMPARE(form.size(), QSize(531, 415));
        struct Expect {
            const char* name;
            const char* caption;
            QPoint pos;
        };
        const Expect buttons[] = {{"jwwDefaults", "JWW初期値設定にする", {336, 136}},
                                  {"coloursFromDrawing", "JWW図面ファイルから流用", {336, 176}},
                                  {"ok", "ＯＫ(&Y)", {264, 4}},
                                  {"cancel", "キャンセル(&N)", {377, 4}},
                                  {"penColour1", "線色１", {32, 136}},
                                  {"penColour8", "線色８", {32, 304}}};
        for (const Expect& e : buttons) {
            auto* b = form.findChild<QPushButton*>(QLatin1String(e.name));
            // QVERIFY2 leaves the slot on failure, so the lines below never use a null button, and
            // the message names the control.
            QVERIFY2(b, e.name);
            QCOMPARE(b->text(), QString::fromUtf8(e.caption));
            QCOMPARE(b->pos(), e.pos);
        }
        QVERIFY(form.OkButton->isDefault());
        QCOMPARE(form.DrawingSettingMode->text(), QStringLiteral("図面の「□カラー印刷」状態により上記を切替変更"));
        QCOMPARE(form.MonochromeNote->text(),
                 QStringLiteral("線色１～線色８のプリンタ出力色を［R:0\u3000G:0\u3000B:0］にします。"));
        for (int k = 1; k <= 8; ++k) {
            // Rows are 24 pixels apart, from 136 for pen 1 to 304 for pen 8. The swatches are 25
            // high, so neighbours share one row of pixels.
            const int y = 136 + 24 * (k - 1);
            auto* button = form.findChild<QPushButton*>(QStringLiteral("penColour%1").arg(k));
            QCOMPARE(button->property("Tag").toInt(), k);
            auto* swatch = form.findChild<QLabel*>(QStringLiteral("penSwatch%1").arg(k));
            QCOMPARE(swatch->geometry(), QRect(112, y, 25, 25));
            for (int c = 0; c < 3; ++c) {
                QLineEdit* edit = ColourEdit(form, 3 * k - 2 + c);
                QCOMPARE(edit->property("Tag").toInt(), k);
                QCOMPARE(edit->geometry(), QRect(144 + 64 * c, y, 49, 21));
            }
        }
        QCOMPARE(form.DrawingChooser->windowTitle(), QStringLiteral("JWW図面ファイルから流用"));
        QCOMPARE(form.DrawingChooser->nameFilters(),
                 QStringList{QStringLiteral("JWW図面データファイル(*.jww)")});
        QCOMPARE(form.DrawingChooser->defaultSuffix(), QStringLiteral("jww"));
    }

    void openingShowsTheSettings_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("checked");
        QTest::newRow("monochrome") << 0 << "monochromeMode";
        QTest::newRow("chosen") << 1 << "chosenColoursMode";
        QTest::newRow("by drawing") << 2 << "drawingSettingMode";
        // A stored mode that has no radio button falls back to monochrome.
        QTest::newRow("out of range") << 7 << "monochromeMode";
    }
    void openingShowsTheSettings() {
        QFETCH(int, mode);
        QFETCH(QString, checked);
        TMainWindowModel model;
        model.Colors.PrtColorMode = mode;
        model.Colors.PrtColors[8] = 0x123456;
        TSettingsDialog form(model);
        form.ChosenColoursMode->setChecked(true); // left over from an earlier opening
        // Opening reads the model again, so the button checked above gives way to the stored mode.
        // In the "chosen" row the two agree, so it is the other rows that prove the reading.
        form.show();
        QVERIFY(form.findChild<QRadioButton*>(checked)->isChecked());
        QCOMPARE(EditText(form, 22), QStringLiteral("86")); // 0x56
        QCOMPARE(EditText(form, 23), QStringLiteral("52")); // 0x34
        QCOMPARE(EditText(form, 24), QStringLiteral("18")); // 0x12
        QCOMPARE(form.SwatchColor(8), 0x123456);
        QCOMPARE(form.SwatchColor(1), 0xFFFF00);
        // The dialog's own focusWidget is the child that gets the focus once the window is active,
        // so this holds even if the window is not active yet.
        QCOMPARE(form.focusWidget(), form.OkButton);
    }

    // Whole numbers are pulled into 0 to 255. Text that is not a whole number counts as 0, so
    // "12a" becomes 0 and not 12.
    void leavingAnEditClamps_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("above") << "300"
                               << "255";
        QTest::newRow("negative") << "-5"
                                  << "0";
        QTest::newRow("letters") << "abc"
                                 << "0";
        QTest::newRow("not whole") << "12a"
                                   << "0";
        QTest::newRow("leading zeros") << "007"
                                       << "7";
        QTest::newRow("empty") << ""
                               << "0";
    }
    void leavingAnEditClamps() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TMainWindowModel model;
        TSettingsDialog form(model);
        form.show();
        QLineEdit* green = ColourEdit(form, 5); // pen 2, green
        // setText bypasses any input validator, so even text that could not be typed reaches the
        // clamping.
        green->setText(typed);
        Leave(green);
        QCOMPARE(green->text(), shown);
        // Pen 2 is black by default and green is the second byte: 300 is shown as 255 and gives
        // 65280, which is 0x00FF00.
        QCOMPARE(form.SwatchColor(2), 256 * shown.toInt());
    }

    void okChecksEveryEditThenStores() {
        TMainWindowModel model;
        TColorSettings& colors = model.Colors;
        TRecordingPrompts prompts;
        TSettingsDialog form(model, &prompts);
        form.show();
        // QApplication::focusWidget is null while no window of the program is active, and the test
        // relies on it below.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QLineEdit* blue = ColourEdit(form, 12); // pen 4, blue
        blue->setFocus();
        blue->selectAll();
        QTest::keyClicks(blue, QStringLiteral("300"));
        // Return in the edit triggers the default button, so no FocusOut has clamped the text. OK
        // has to check the edits itself: it beeps, goes to the wrong edit, leaves the text as
        // typed and stores nothing.
        QTest::keyClick(blue, Qt::Key_Return); // OK without leaving the edit
        QCOMPARE(prompts.beeps, 1);
        QVERIFY(form.isVisible());
        QCOMPARE(QApplication::focusWidget(), blue);
        QCOMPARE(blue->text(), QStringLiteral("300"));
        QCOMPARE(colors.PrtColors[4], 0x00FFFF);

        blue->setText(QStringLiteral("17"));
        form.DrawingSettingMode->setChecked(true);
        QTest::keyClick(blue, Qt::Key_Return);
        QCOMPARE(prompts.beeps, 1);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(colors.PrtColorMode, 2);
        // 17 is 0x11 and blue is the third byte, so pen 4 goes from 0x00FFFF to 0x11FFFF.
        QCOMPARE(colors.PrtColors[4], 0x11FFFF);
        QCOMPARE(colors.PrtColors[1], 0xFFFF00);
    }

    void outputVersionShownStoredAndCancelled() {
        TMainWindowModel model;
        model.Colors.OutputVersion = 420;
        TSettingsDialog form(model);
        auto* label = form.findChild<QLabel*>(QStringLiteral("outputVersionLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("出力バージョン"));
        auto* combo = form.findChild<QComboBox*>(QStringLiteral("outputVersion"));
        QVERIFY(combo);
        // The rows have to match the list of choices one for one, because OutputVersionIndex is
        // used below as a row of the combo box.
        QCOMPARE(combo->count(), static_cast<int>(OutputVersionChoices().size()));
        QCOMPARE(combo->itemText(0), QStringLiteral("元のまま"));
        form.show();
        QCOMPARE(combo->currentText(), QStringLiteral("Jw_cad 4.20 (420)"));
        // OK stores the choice with the colours.
        combo->setCurrentIndex(OutputVersionIndex(351));
        form.OkButton->click();
        QVERIFY(!form.isVisible());
        QCOMPARE(model.Colors.OutputVersion, 351);
        // Cancel keeps it; the next opening shows the stored one again.
        form.show();
        QCOMPARE(combo->currentIndex(), OutputVersionIndex(351));
        combo->setCurrentIndex(0);
        form.CancelButton->click();
        QCOMPARE(model.Colors.OutputVersion, 351);
        form.show();
        // The same choice that Cancel dropped above; with OK it gets through and is stored as
        // kOutputVersionOwn.
        combo->setCurrentIndex(0);
        form.OkButton->click();
        QCOMPARE(model.Colors.OutputVersion, kOutputVersionOwn);
    }

    // The choices of "PDF出力" and "印刷": shown, stored by OK, kept by cancel.
    void outputChoicesShownStoredAndCancelled_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("choice");
        QTest::newRow("mergePdf") << "mergePdf" << "PDFを1つにまとめる" << 0;
        QTest::newRow("printOwnColours") << "printOwnColours" << "変換前の色で印刷" << 1;
    }
    void outputChoicesShownStoredAndCancelled() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, choice);
        TMainWindowModel model;
        // Pointers to members let one body test both flags: stored is the one this box must
        // change, other the one it must leave alone. Choice 0 makes them PdfMerged and
        // PrintOwnColours, choice 1 the reverse.
        bool TColorSettings::*stored = choice == 0 ? &TColorSettings::PdfMerged : &TColorSettings::PrintOwnColours;
        bool TColorSettings::*other = choice == 0 ? &TColorSettings::PrintOwnColours : &TColorSettings::PdfMerged;
        TSettingsDialog form(model);
        auto* box = form.findChild<QCheckBox*>(name);
        QVERIFY(box);
        QCOMPARE(box->text(), caption);
        form.show();
        QVERIFY(!box->isChecked());
        // geometry() is in the parent's coordinates, so this check and the one on the neighbours
        // count on the boxes being direct children of the form.
        QVERIFY(form.rect().contains(box->geometry()));
        QVERIFY2(box->sizeHint().width() <= box->width(), "the whole caption shows");
        for (QCheckBox* neighbour : form.findChildren<QCheckBox*>())
            QVERIFY(neighbour == box || !neighbour->geometry().intersects(box->geometry()));
        box->click();
        form.OkButton->click();
        QVERIFY(model.Colors.*stored);
        QVERIFY(!(model.Colors.*other));
        form.show();
        QVERIFY(box->isChecked());
        box->click();
        form.CancelButton->click();
        QVERIFY(model.Colors.*stored);
    }

    void defaultsThenCancelStoresNothing() {
        TMainWindowModel model;
        model.Colors = Custom();
        TColorSettings& colors = model.Colors;
        const TColorSettings before = colors;
        TSettingsDialog form(model);
        form.show();
        QCOMPARE(EditText(form, 1), QStringLiteral("3"));
        // The button changes the edits and swatches only. A freshly constructed TColorSettings
        // serves as the reference for them, while the model must still hold the custom colours
        // after Cancel.
        form.JwwDefaults->click();
        TColorSettings defaults;
        for (int k = 1; k <= 8; ++k)
            QCOMPARE(form.SwatchColor(k), defaults.PrtColors[static_cast<std::size_t>(k)]);
        QCOMPARE(EditText(form, 19), QStringLiteral("0")); // pen 7 is R 0, G 128, B 128
        QCOMPARE(EditText(form, 20), QStringLiteral("128"));
        QVERIFY(form.ChosenColoursMode->isChecked()); // the mode is left alone
        form.CancelButton->click();
        QVERIFY(!form.isVisible());
        QCOMPARE(colors.PrtColors, before.PrtColors);
        QCOMPARE(colors.PrtColorMode, before.PrtColorMode);
        // The next opening starts again from the stored colours.
        form.show();
        QCOMPARE(EditText(form, 1), QStringLiteral("3"));
    }

    void colourPicker() {
        TMainWindowModel model;
        model.Colors = Custom();
        TColorSettings& colors = model.Colors;
        TRecordingPrompts prompts;
        TSettingsDialog form(model, &prompts);
        form.show();
        QColor preset;
        prompts.onExec = [&](QDialog& d) {
            auto& picker = static_cast<QColorDialog&>(d);
            preset = picker.currentColor();
            // The picker gets a new colour and is then rejected, which proves that the result code
            // decides and not the picker's current colour.
            picker.setCurrentColor(QColor(10, 20, 30));
            return int(QDialog::Rejected);
        };
        auto* pen3 = form.findChild<QPushButton*>(QStringLiteral("penColour3"));
        pen3->click();
        QCOMPARE(prompts.dialogs, std::vector<QString>{QStringLiteral("colourPicker")});
        QCOMPARE(preset, QColor(9, 6, 3)); // 0x030609 is R 9, G 6, B 3
        QCOMPARE(form.SwatchColor(3), 0x030609);
        QCOMPARE(EditText(form, 7), QStringLiteral("9"));

        prompts.onExec = [](QDialog& d) {
            auto& picker = static_cast<QColorDialog&>(d);
            picker.setCurrentColor(QColor(10, 20, 30));
            // accept() makes the current colour the picker's selected one, which setCurrentColor
            // alone does not do, so the choice can be read from either.
            picker.accept();
            return int(QDialog::Accepted);
        };
        pen3->click();
        QCOMPARE(form.SwatchColor(3), 10 + 256 * 20 + 65536 * 30);
        QCOMPARE(EditText(form, 7), QStringLiteral("10"));
        QCOMPARE(EditText(form, 8), QStringLiteral("20"));
        QCOMPARE(EditText(form, 9), QStringLiteral("30"));
        QCOMPARE(colors.PrtColors[3], 0x030609); // stored only by OK
    }

    void takeColoursFromDrawing() {
        TINTORA_REQUIRE_SAMPLES();
        TTempFolder temp("tintora-form2-");
        CopySamples(temp.path(), {"Test2.jww"});
        // A drawing whose printer colour of pen 2 is red.
        TJwwData source;
        QVERIFY(source.FileIn(temp.path() / "Test2.jww"));
        source.EntCol[2].aPrtPenColor = 0x0000FF;
        const fs::path drawing = temp.path() / "red2.jww";
        QVERIFY(source.FileOut(drawing, source.Enthd.jwVer));
        // 300 bytes of the letter x: the name passes the chooser's filter, but the content is no
        // drawing, so pen 2 must keep its colour.
        WriteBytes(temp.path() / "fake.jww", 300);

        TMainWindowModel model;
        model.WorkFolderSet(temp.path());
        model.DocumentsCreate();
        const fs::path work = model.WorkFolder();
        QCOMPARE(work, temp.path() / "TEMP");
        TColorSettings& colors = model.Colors;
        TRecordingPrompts prompts;
        TSettingsDialog form(model, &prompts);
        form.SourceFolder = Q(temp.path());
        form.show();
        QString startedIn;
        const auto choose = [&](const fs::path& file) {
            // file is captured by value because the handler runs after choose has returned, when a
            // temporary path passed to it is gone. startedIn lives as long as the test, so a
            // reference does.
            prompts.onExec = [file, &startedIn](QDialog& d) {
                startedIn = static_cast<QFileDialog&>(d).directory().absolutePath();
                static_cast<QFileDialog&>(d).selectFile(Q(file));
                return int(QDialog::Accepted);
            };
        };

        choose(temp.path() / "fake.jww");
        form.ColoursFromDrawing->click();
        QCOMPARE(form.SwatchColor(2), 0);
        QCOMPARE(EditText(form, 4), QStringLiteral("0"));

        choose(drawing);
        form.ColoursFromDrawing->click();
        QCOMPARE(prompts.dialogs.back(), QStringLiteral("drawingChooser"));
        QCOMPARE(startedIn, QDir(Q(temp.path())).absolutePath()); // in the source folder
        QCOMPARE(EditText(form, 4), QStringLiteral("255"));
        QCOMPARE(EditText(form, 5), QStringLiteral("0"));
        QCOMPARE(EditText(form, 6), QStringLiteral("0"));
        QCOMPARE(form.SwatchColor(2), 0x0000FF);
        QVERIFY(fs::is_empty(work));      // the document is cleared after the read, with its image files
        QCOMPARE(colors.PrtColors[2], 0); // stored only by OK

        prompts.onExec = nullptr; // cancelled
        // Pen 2 goes back to 0 first, so colours taken in spite of the cancelled chooser would
        // show as 0x0000FF.
        form.JwwDefaults->click();
        form.ColoursFromDrawing->click();
        QCOMPARE(form.SwatchColor(2), 0);
    }
};

TINTORA_UI_TEST_MAIN(TestSettingsDialog)
#include "SettingsDialogTest.moc"

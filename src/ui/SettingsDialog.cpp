/*
 * Builds the colour conversion dialog in code and carries the settings between its controls and
 * the model. Each show fills the controls from model_.Colors; picking a colour, taking defaults or
 * borrowing from a drawing then alters the controls, and OK assigns them back to the model. The
 * controls themselves hold the unsaved state: eight pen rows, each a swatch and three number
 * edits, found again by object name and tied to their pen through a property. An edit's swatch
 * follows when the focus leaves it, through an event filter.
 */
#include "SettingsDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>

#include "UiLook.h"
#include "UiPrompts.h"
#include "MainWindowModel.h"
#include "OutputVersions.h"

namespace tintora {

namespace {

// Hands the widget back with its own type, so it can wrap a new expression. For the swatches and
// edits the name is also the key by which Swatch and ColourEdit find them.
template <class T> T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

const char* const kTag = "Tag";
const char* const kPenNames[8] = {"線色１", "線色２", "線色３", "線色４",
                                  "線色５", "線色６", "線色７", "線色８"};

// A null sender or a widget without the property gives 0, which the handlers reject because pens
// run from 1 to 8.
int Tag(const QObject* sender) {
    return sender ? sender->property(kTag).toInt() : 0;
}

QColor ToQColor(std::int32_t v) {
    const auto [r, g, b] = ColorDecompose(v);
    return QColor(r, g, b);
}
std::int32_t FromQColor(const QColor& c) {
    return ColorCompose(c.red(), c.green(), c.blue());
}

} // namespace

TSettingsDialog::TSettingsDialog(TMainWindowModel& model, TUiPrompts* prompts, QWidget* parent)
    : QDialog(parent), model_(model), prompts_(prompts ? *prompts : DefaultUiPrompts()) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("変換設定"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(UiFont());
    setFixedSize(531, 415);

    IntroLabel = Named(
        new QLabel(QStringLiteral("このソフトは、JWW通常線色のプリンタ出力要素色を設定変更します"), this),
        QStringLiteral("introLabel"));
    IntroLabel->setGeometry(0, 0, 531, 33);
    IntroLabel->setAlignment(Qt::AlignCenter);
    IntroLabel->setFrameShape(QFrame::Panel);
    IntroLabel->setFrameShadow(QFrame::Raised);

    SxfNoteLabel =
        Named(new QLabel(QStringLiteral("※SXF対応拡張線色は対象外です"), this), QStringLiteral("sxfNoteLabel"));
    SxfNoteLabel->move(304, 32);
    MonochromeMode = Named(new QRadioButton(QStringLiteral("モノクロ（白黒）にする"), this),
                         QStringLiteral("monochromeMode"));
    MonochromeMode->move(8, 40);
    // The three mode buttons share this dialog as parent, so Qt makes them exclusive: checking one
    // clears the others.
    MonochromeMode->setChecked(true);
    MonochromeNote =
        Named(new QLabel(QStringLiteral("線色１～線色８のプリンタ出力色を［R:0　G:0　B:0］にします。"), this),
              QStringLiteral("monochromeNote"));
    MonochromeNote->move(32, 66);
    ChosenColoursMode = Named(new QRadioButton(QStringLiteral("カラー（下記指定色）にする"), this),
                         QStringLiteral("chosenColoursMode"));
    ChosenColoursMode->move(8, 90);
    const char* heads[3] = {"赤(R)", "緑(G)", "青(B)"};
    const char* const kHeadingNames[3] = {"redHeading", "greenHeading", "blueHeading"};
    for (int i = 0; i < 3; ++i) {
        auto* head =
            Named(new QLabel(QString::fromUtf8(heads[i]), this), QString::fromLatin1(kHeadingNames[i]));
        head->move(152 + 64 * i, 120);
        head->adjustSize();
    }

    for (int k = 1; k <= 8; ++k) {
        const int y = 136 + 24 * (k - 1);
        auto* button = Named(new QPushButton(QString::fromUtf8(kPenNames[k - 1]), this),
                             QStringLiteral("penColour%1").arg(k));
        button->setGeometry(32, y, 75, 25);
        button->setProperty(kTag, k);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would press
        // the focused one; switching that off here leaves Enter to the OK button.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, button] { OnPickPenColour(button); });

        auto* swatch = Named(new QLabel(QStringLiteral("\u3000"), this), QStringLiteral("penSwatch%1").arg(k));
        swatch->setGeometry(112, y, 25, 25);
        // The swatch shows its colour as the palette's Window background, which a child label
        // paints only with this flag set.
        swatch->setAutoFillBackground(true);

        for (int c = 0; c < 3; ++c) {
            // Edits are numbered from 1 across the rows, red, green, blue: pen 1 has 1 to 3, pen 2
            // has 4 to 6, pen 8 has 22 to 24.
            auto* edit = Named(new QLineEdit(this), QStringLiteral("penRgbEdit%1").arg(3 * k - 2 + c));
            edit->setGeometry(144 + 64 * c, y, 49, 21);
            edit->setProperty(kTag, k);
            edit->installEventFilter(this);
        }
    }

    JwwDefaults =
        Named(new QPushButton(QStringLiteral("JWW初期値設定にする"), this), QStringLiteral("jwwDefaults"));
    JwwDefaults->setGeometry(336, 136, 169, 25);
    JwwDefaults->setAutoDefault(false);
    ColoursFromDrawing =
        Named(new QPushButton(QStringLiteral("JWW図面ファイルから流用"), this), QStringLiteral("coloursFromDrawing"));
    ColoursFromDrawing->setGeometry(336, 176, 169, 25);
    ColoursFromDrawing->setAutoDefault(false);
    OutputVersionLabel = Named(new QLabel(QStringLiteral("出力バージョン"), this), QStringLiteral("outputVersionLabel"));
    OutputVersionLabel->setGeometry(336, 216, 169, 17);
    OutputVersion = Named(new QComboBox(this), QStringLiteral("outputVersion"));
    OutputVersion->setGeometry(336, 236, 169, 25);
    // The entries keep the order of OutputVersionChoices, since OnShow and OnOk translate between
    // version and combo index.
    for (const TOutputVersionChoice& choice : OutputVersionChoices())
        OutputVersion->addItem(QString::fromStdU16String(choice.Caption));
    MergePdf = Named(new QCheckBox(QStringLiteral("PDFを1つにまとめる"), this), QStringLiteral("mergePdf"));
    MergePdf->setGeometry(336, 268, 190, 21);
    PrintOwnColours = Named(new QCheckBox(QStringLiteral("変換前の色で印刷"), this), QStringLiteral("printOwnColours"));
    PrintOwnColours->setGeometry(336, 292, 190, 21);
    DrawingSettingMode =
        Named(new QRadioButton(QStringLiteral("図面の「□カラー印刷」状態により上記を切替変更"), this),
              QStringLiteral("drawingSettingMode"));
    DrawingSettingMode->move(8, 335);

    ButtonBar = Named(new QFrame(this), QStringLiteral("buttonBar"));
    // The bar takes the bottom 41 pixels, from y 374. Its buttons are placed relative to it, so OK
    // at y 4 sits at 378 in the dialog.
    ButtonBar->setGeometry(0, 415 - 41, 531, 41);
    OkButton = Named(new QPushButton(QStringLiteral("ＯＫ(&Y)"), ButtonBar), QStringLiteral("ok"));
    OkButton->setGeometry(264, 4, 99, 32);
    OkButton->setDefault(true);
    CancelButton = Named(new QPushButton(QStringLiteral("キャンセル(&N)"), ButtonBar), QStringLiteral("cancel"));
    CancelButton->setGeometry(377, 4, 128, 32);
    CancelButton->setAutoDefault(false);
    // These were only moved, not sized; fitting them to their captions comes after the font and
    // texts are set, or long captions would be cut off.
    for (QWidget* w :
         std::initializer_list<QWidget*>{SxfNoteLabel, MonochromeMode, MonochromeNote, ChosenColoursMode, DrawingSettingMode})
        w->adjustSize();

    ColourPicker = Named(new QColorDialog(this), QStringLiteral("colourPicker"));
    DrawingChooser = Named(new QFileDialog(this), QStringLiteral("drawingChooser"));
    DrawingChooser->setWindowTitle(QStringLiteral("JWW図面ファイルから流用"));
    DrawingChooser->setNameFilter(QStringLiteral("JWW図面データファイル(*.jww)"));
    DrawingChooser->setDefaultSuffix(QStringLiteral("jww"));
    DrawingChooser->setFileMode(QFileDialog::ExistingFile);
    DrawingChooser->setAcceptMode(QFileDialog::AcceptOpen);
    DrawingChooser->setSizeGripEnabled(true);

    connect(OkButton, &QPushButton::clicked, this, &TSettingsDialog::OnOk);
    connect(CancelButton, &QPushButton::clicked, this, &TSettingsDialog::OnCancel);
    connect(JwwDefaults, &QPushButton::clicked, this, &TSettingsDialog::OnJwwDefaults);
    connect(ColoursFromDrawing, &QPushButton::clicked, this, &TSettingsDialog::OnColoursFromDrawing);
}

// Returns null when no such name exists, and the callers don't check, so k must stay within 1 to
// 8.
QLabel* TSettingsDialog::Swatch(int k) const {
    return findChild<QLabel*>(QStringLiteral("penSwatch%1").arg(k));
}
QLineEdit* TSettingsDialog::ColourEdit(int n) const {
    return findChild<QLineEdit*>(QStringLiteral("penRgbEdit%1").arg(n));
}

// Reads the colour back from the swatch's palette, so it is the colour on show, not a number still
// being typed in an edit.
std::int32_t TSettingsDialog::SwatchColor(int k) const {
    return FromQColor(Swatch(k)->palette().color(QPalette::Window));
}

// Sets swatch and edits together so that they agree. For pen 2 the parts go to edits 4, 5 and 6.
// Only the controls change; the model waits for OK.
void TSettingsDialog::RowSet(int k, std::int32_t colour) {
    SwatchSet(k, colour);
    const std::array<int, 3> rgb = ColorDecompose(colour);
    for (int c = 0; c < 3; ++c)
        ColourEdit(3 * k - 2 + c)->setText(QString::number(rgb[static_cast<std::size_t>(c)]));
}

void TSettingsDialog::SwatchSet(int k, std::int32_t colour) {
    QLabel* swatch = Swatch(k);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, ToQColor(colour));
    swatch->setPalette(palette);
}

// Edit n lands at index n - 1, so pen 2's red, edit 4, is at index 3. kDialogEdits must not exceed
// the 24 edits the constructor makes, because a missing one would be a null pointer here.
std::array<std::u16string, kDialogEdits> TSettingsDialog::EditTexts() const {
    std::array<std::u16string, kDialogEdits> texts;
    for (int n = 1; n <= kDialogEdits; ++n)
        texts[static_cast<std::size_t>(n - 1)] = ColourEdit(n)->text().toStdU16String();
    return texts;
}

// Converts all the edits the same way OnOk does and takes one pen from the result; the mode 0
// passed here plays no part in what is returned. PrtColors is indexed by pen number, from 1.
std::int32_t TSettingsDialog::RowColor(int k) const {
    return DialogColors(0, EditTexts()).PrtColors[static_cast<std::size_t>(k)];
}

// Filling the controls on show, not in the constructor, lets one dialog object be hidden and shown
// again without bringing back values that were cancelled.
void TSettingsDialog::showEvent(QShowEvent* event) {
    OnShow();
    QDialog::showEvent(event);
}

void TSettingsDialog::OnShow() {
    // Monochrome is the fallback: any mode other than 1 or 2 leaves it checked.
    MonochromeMode->setChecked(true);
    if (model_.Colors.PrtColorMode == 1) ChosenColoursMode->setChecked(true);
    if (model_.Colors.PrtColorMode == 2) DrawingSettingMode->setChecked(true);
    for (int k = 1; k <= 8; ++k)
        RowSet(k, model_.Colors.PrtColors[static_cast<std::size_t>(k)]);
    OutputVersion->setCurrentIndex(OutputVersionIndex(model_.Colors.OutputVersion));
    MergePdf->setChecked(model_.Colors.PdfMerged);
    PrintOwnColours->setChecked(model_.Colors.PrintOwnColours);
    OkButton->setFocus();
}

bool TSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Leaving the edit for another control of the dialog, not the dialog losing the
        // screen's focus to a popup or another window.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) OnColourEditLeft(edit);
    }
    // The event goes on as usual, so the edit still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

void TSettingsDialog::OnColourEditLeft(QLineEdit* sender) {
    // The text is replaced before the swatch is set, because RowColor reads the row back from the
    // edits. Leaving edit 5, for example, rewrites pen 2's green and then recolours swatch 2 from
    // edits 4 to 6.
    sender->setText(QString::number(EditLeave(sender->text().toStdU16String())));
    const int k = Tag(sender);
    if (k >= 1 && k <= 8) SwatchSet(k, RowColor(k));
}

void TSettingsDialog::OnPickPenColour(QPushButton* sender) {
    const int k = Tag(sender);
    if (k < 1 || k > 8) return;
    // The picker is reused for all eight pens, so it must be set to this pen's colour each time or
    // it would open on the previous choice.
    ColourPicker->setCurrentColor(ToQColor(SwatchColor(k)));
    if (prompts_.Exec(*ColourPicker) != QDialog::Accepted) return;
    RowSet(k, FromQColor(ColourPicker->selectedColor()));
}

void TSettingsDialog::OnOk() {
    const std::array<std::u16string, kDialogEdits> edits = EditTexts();
    // The check comes before any assignment, so a rejected entry leaves the model as it was and
    // the dialog open. The result is an index from 0, negative when all are in range, while edits
    // count from 1: index 4 puts the focus on edit 5, pen 2's green.
    const int bad = EditFirstOutOfRange(edits);
    if (bad >= 0) {
        prompts_.Beep();
        ColourEdit(bad + 1)->setFocus();
        return;
    }
    // This replaces the whole settings object, so the version and the two check boxes must be
    // assigned after it or they would be lost. The mode numbers are those OnShow reads: 1 chosen
    // colours, 2 the drawing's setting, 0 monochrome.
    model_.Colors = DialogColors(ChosenColoursMode->isChecked() ? 1 : DrawingSettingMode->isChecked() ? 2 : 0, edits);
    model_.Colors.OutputVersion = OutputVersionAt(OutputVersion->currentIndex());
    model_.Colors.PdfMerged = MergePdf->isChecked();
    model_.Colors.PrintOwnColours = PrintOwnColours->isChecked();
    // Accepting comes last, so whoever reacts to the dialog's acceptance finds the new settings in
    // the model.
    accept();
}

void TSettingsDialog::OnCancel() {
    reject();
}

// Works on a temporary settings object, so the defaults reach only the eight rows; the mode,
// output version and check boxes stay as set, and Cancel still discards the change.
void TSettingsDialog::OnJwwDefaults() {
    TColorSettings defaults;
    defaults.PrtColorDefaultSet();
    for (int k = 1; k <= 8; ++k)
        RowSet(k, defaults.PrtColors[static_cast<std::size_t>(k)]);
}

void TSettingsDialog::OnColoursFromDrawing() {
    DrawingChooser->setDirectory(SourceFolder);
    if (prompts_.Exec(*DrawingChooser) != QDialog::Accepted) return;
    const QStringList chosen = DrawingChooser->selectedFiles();
    if (chosen.isEmpty()) return;
    // A file that is no drawing, or cannot be read, changes nothing, without a message.
    const TDrawingColors taken =
        model_.ColorsFromDrawing(std::filesystem::path(chosen.first().toStdU16String()));
    if (!taken.Ok()) return;
    // Only the eight pen colours are borrowed; the dialog's mode and other options keep their
    // state.
    for (int k = 1; k <= 8; ++k)
        RowSet(k, taken.PrtColors[static_cast<std::size_t>(k)]);
}

} // namespace tintora

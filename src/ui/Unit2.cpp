/*
 * Builds the settings dialog in code and moves colours between its eight rows and the window
 * model. Showing the dialog loads the rows from the model; the colour picker, the defaults and a
 * drawing's colours change the rows alone, and OK checks the edits and writes them back. A row is
 * a button, a swatch and three edits, which the methods find again by object name. OK saves what
 * the edits hold, and the swatch is brought into line when an edit loses the focus.
 */
#include "Unit2.h"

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
#include "Unit1Model.h"
#include "Unit2Versions.h"

namespace tintora {

namespace {

// Names the widget and hands it back, so creation and naming fit in one expression. The names of
// swatches and edits are lookup keys, not just labels.
template <class T> T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

const char* const kTag = "Tag";
const char* const kPenNames[8] = {"線色１", "線色２", "線色３", "線色４",
                                  "線色５", "線色６", "線色７", "線色８"};

// A sender that is null or has no tag gives 0, which lies outside the rows 1 to 8 and is turned
// away by the callers.
int Tag(const QObject* sender) {
    return sender ? sender->property(kTag).toInt() : 0;
}

// The integer has red in its lowest byte, so 0x000000FF is pure red.
QColor ToQColor(std::int32_t v) {
    const auto [r, g, b] = ColorDecompose(v);
    return QColor(r, g, b);
}
std::int32_t FromQColor(const QColor& c) {
    return ColorCompose(c.red(), c.green(), c.blue());
}

} // namespace

TForm2::TForm2(TForm1Model& model, TUiPrompts* prompts, QWidget* parent)
    : QDialog(parent), model_(model), prompts_(prompts ? *prompts : DefaultUiPrompts()) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("変換設定"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(UiFont());
    setFixedSize(531, 415);

    Panel2 = Named(
        new QLabel(QStringLiteral("このソフトは、JWW通常線色のプリンタ出力要素色を設定変更します"), this),
        QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 0, 531, 33);
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Raised);

    Label1 =
        Named(new QLabel(QStringLiteral("※SXF対応拡張線色は対象外です"), this), QStringLiteral("Label1"));
    Label1->move(304, 32);
    RadioButton1 = Named(new QRadioButton(QStringLiteral("モノクロ（白黒）にする"), this),
                         QStringLiteral("RadioButton1"));
    RadioButton1->move(8, 40);
    RadioButton1->setChecked(true);
    Label2 =
        Named(new QLabel(QStringLiteral("線色１～線色８のプリンタ出力色を［R:0　G:0　B:0］にします。"), this),
              QStringLiteral("Label2"));
    Label2->move(32, 66);
    RadioButton2 = Named(new QRadioButton(QStringLiteral("カラー（下記指定色）にする"), this),
                         QStringLiteral("RadioButton2"));
    RadioButton2->move(8, 90);
    const char* heads[3] = {"赤(R)", "緑(G)", "青(B)"};
    for (int i = 0; i < 3; ++i) {
        auto* head =
            Named(new QLabel(QString::fromUtf8(heads[i]), this), QStringLiteral("Label%1").arg(3 + i));
        head->move(152 + 64 * i, 120);
        head->adjustSize();
    }

    // Row k stands at y = 136 + 24 * (k - 1): row 1 at 136, row 8 at 304. Its button is numbered k
    // + 2, which gives Button3 to Button10.
    for (int k = 1; k <= 8; ++k) {
        const int y = 136 + 24 * (k - 1);
        auto* button = Named(new QPushButton(QString::fromUtf8(kPenNames[k - 1]), this),
                             QStringLiteral("Button%1").arg(k + 2));
        button->setGeometry(32, y, 75, 25);
        button->setProperty(kTag, k);
        // Without this, the button would become the dialog's default while it has the focus, and
        // Enter would press it instead of OK.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, button] { Button3Click(button); });

        auto* swatch = Named(new QLabel(QStringLiteral("\u3000"), this), QStringLiteral("LabelC%1").arg(k));
        swatch->setGeometry(112, y, 25, 25);
        swatch->setAutoFillBackground(true);

        for (int c = 0; c < 3; ++c) {
            // Three edits per row, in the order red, green, blue: row 1 has Edit1 to Edit3, row 8
            // has Edit22 to Edit24. The lookups in RowSet use the same formula, so the two must
            // change together.
            auto* edit = Named(new QLineEdit(this), QStringLiteral("Edit%1").arg(3 * k - 2 + c));
            edit->setGeometry(144 + 64 * c, y, 49, 21);
            edit->setProperty(kTag, k);
            // The filter is how the dialog learns that an edit has lost the focus.
            edit->installEventFilter(this);
        }
    }

    Button11 =
        Named(new QPushButton(QStringLiteral("JWW初期値設定にする"), this), QStringLiteral("Button11"));
    Button11->setGeometry(336, 136, 169, 25);
    Button11->setAutoDefault(false);
    Button12 =
        Named(new QPushButton(QStringLiteral("JWW図面ファイルから流用"), this), QStringLiteral("Button12"));
    Button12->setGeometry(336, 176, 169, 25);
    Button12->setAutoDefault(false);
    Label6 = Named(new QLabel(QStringLiteral("出力バージョン"), this), QStringLiteral("Label6"));
    Label6->setGeometry(336, 216, 169, 17);
    ComboBoxVersion = Named(new QComboBox(this), QStringLiteral("ComboBoxVersion"));
    ComboBoxVersion->setGeometry(336, 236, 169, 25);
    // The entries keep the order of the choices, because the version is set and read back by
    // index.
    for (const TOutputVersionChoice& choice : OutputVersionChoices())
        ComboBoxVersion->addItem(QString::fromStdU16String(choice.Caption));
    RadioButton3 =
        Named(new QRadioButton(QStringLiteral("図面の「□カラー印刷」状態により上記を切替変更"), this),
              QStringLiteral("RadioButton3"));
    RadioButton3->move(8, 335);

    Panel1 = Named(new QFrame(this), QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 415 - 41, 531, 41);
    Button1 = Named(new QPushButton(QStringLiteral("ＯＫ(&Y)"), Panel1), QStringLiteral("Button1"));
    Button1->setGeometry(264, 4, 99, 32);
    Button1->setDefault(true);
    Button2 = Named(new QPushButton(QStringLiteral("キャンセル(&N)"), Panel1), QStringLiteral("Button2"));
    Button2->setGeometry(377, 4, 128, 32);
    Button2->setAutoDefault(false);
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label1, RadioButton1, Label2, RadioButton2, RadioButton3})
        w->adjustSize();

    ColorDialog1 = Named(new QColorDialog(this), QStringLiteral("ColorDialog1"));
    OpenDialog1 = Named(new QFileDialog(this), QStringLiteral("OpenDialog1"));
    OpenDialog1->setWindowTitle(QStringLiteral("JWW図面ファイルから流用"));
    OpenDialog1->setNameFilter(QStringLiteral("JWW図面データファイル(*.jww)"));
    OpenDialog1->setDefaultSuffix(QStringLiteral("jww"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setSizeGripEnabled(true);

    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(Button11, &QPushButton::clicked, this, &TForm2::Button11Click);
    connect(Button12, &QPushButton::clicked, this, &TForm2::Button12Click);
}

// Searches the children by name; k outside 1 to 8 finds nothing and returns null, so callers must
// keep to that range.
QLabel* TForm2::LabelC(int k) const {
    return findChild<QLabel*>(QStringLiteral("LabelC%1").arg(k));
}
QLineEdit* TForm2::Edit(int n) const {
    return findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n));
}

std::int32_t TForm2::SwatchColor(int k) const {
    return FromQColor(LabelC(k)->palette().color(QPalette::Window));
}

// Sets the swatch and the three edits from one colour, so the row agrees with itself. For
// 0x000000FF the edits show 255, 0 and 0.
void TForm2::RowSet(int k, std::int32_t colour) {
    SwatchSet(k, colour);
    const std::array<int, 3> rgb = ColorDecompose(colour);
    for (int c = 0; c < 3; ++c)
        Edit(3 * k - 2 + c)->setText(QString::number(rgb[static_cast<std::size_t>(c)]));
}

void TForm2::SwatchSet(int k, std::int32_t colour) {
    QLabel* swatch = LabelC(k);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, ToQColor(colour));
    swatch->setPalette(palette);
}

// Edit names count from 1 and the array from 0: the text of Edit1 goes to index 0.
std::array<std::u16string, kDialogEdits> TForm2::EditTexts() const {
    std::array<std::u16string, kDialogEdits> texts;
    for (int n = 1; n <= kDialogEdits; ++n)
        texts[static_cast<std::size_t>(n - 1)] = Edit(n)->text().toStdU16String();
    return texts;
}

// Uses the same conversion as OK, so the swatch shows the colour that would be saved. The mode
// passed is 0 because just the colour is taken from the result, which is indexed by pen number,
// not from 0.
std::int32_t TForm2::RowColor(int k) const {
    return DialogColors(0, EditTexts()).PrtColors[static_cast<std::size_t>(k)];
}

void TForm2::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

// Runs at every show, so values left over from a cancelled session are replaced by the model's.
void TForm2::FormShow() {
    // Mode 0, or a value other than 1 and 2, leaves the monochrome button checked.
    RadioButton1->setChecked(true);
    if (model_.Colors.PrtColorMode == 1) RadioButton2->setChecked(true);
    if (model_.Colors.PrtColorMode == 2) RadioButton3->setChecked(true);
    for (int k = 1; k <= 8; ++k)
        RowSet(k, model_.Colors.PrtColors[static_cast<std::size_t>(k)]);
    ComboBoxVersion->setCurrentIndex(OutputVersionIndex(model_.Colors.OutputVersion));
    Button1->setFocus();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Leaving the edit for another control of the dialog, not the dialog losing the
        // screen's focus to a popup or another window.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) Edit1Exit(edit);
    }
    return QDialog::eventFilter(watched, event);
}

// Writes the corrected number back first, since the swatch is then computed from the texts of the
// edits.
void TForm2::Edit1Exit(QLineEdit* sender) {
    sender->setText(QString::number(EditLeave(sender->text().toStdU16String())));
    const int k = Tag(sender);
    if (k >= 1 && k <= 8) SwatchSet(k, RowColor(k));
}

// The picker opens on the row's swatch colour; cancelling it leaves the row as it was.
void TForm2::Button3Click(QPushButton* sender) {
    const int k = Tag(sender);
    if (k < 1 || k > 8) return;
    ColorDialog1->setCurrentColor(ToQColor(SwatchColor(k)));
    if (prompts_.Exec(*ColorDialog1) != QDialog::Accepted) return;
    RowSet(k, FromQColor(ColorDialog1->selectedColor()));
}

void TForm2::Button1Click() {
    // Enter can press OK while an edit still has the focus, so the texts are checked here and not
    // just on leaving. The index returned counts from 0 and is negative when all pass; index 4
    // puts the focus on Edit5.
    const std::array<std::u16string, kDialogEdits> edits = EditTexts();
    const int bad = EditFirstOutOfRange(edits);
    if (bad >= 0) {
        prompts_.Beep();
        Edit(bad + 1)->setFocus();
        return;
    }
    model_.Colors = DialogColors(RadioButton2->isChecked() ? 1 : RadioButton3->isChecked() ? 2 : 0, edits);
    // The assignment above replaces the whole settings object, so the version has to be set after
    // it.
    model_.Colors.OutputVersion = OutputVersionAt(ComboBoxVersion->currentIndex());
    accept();
}

void TForm2::Button2Click() {
    reject();
}

// Fills the rows from a temporary settings object; the model keeps its colours until OK, and the
// mode and version choices stay as they are.
void TForm2::Button11Click() {
    TColorSettings defaults;
    defaults.PrtColorDefaultSet();
    for (int k = 1; k <= 8; ++k)
        RowSet(k, defaults.PrtColors[static_cast<std::size_t>(k)]);
}

// The rows are filled only after the drawing's colours have been read successfully, so a failure
// leaves no row half changed.
void TForm2::Button12Click() {
    OpenDialog1->setDirectory(SourceFolder);
    if (prompts_.Exec(*OpenDialog1) != QDialog::Accepted) return;
    const QStringList chosen = OpenDialog1->selectedFiles();
    if (chosen.isEmpty()) return;
    // A file that is no drawing, or cannot be read, changes nothing, without a message.
    const TDrawingColors taken =
        model_.ColorsFromDrawing(std::filesystem::path(chosen.first().toStdU16String()));
    if (!taken.Ok()) return;
    for (int k = 1; k <= 8; ++k)
        RowSet(k, taken.PrtColors[static_cast<std::size_t>(k)]);
}

} // namespace tintora

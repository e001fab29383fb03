/*
 * A small dialog, kept on top and not modal, for editing the last-access setting's initial value
 * held in the main window's LastAccess. Each time it is shown, FormShow takes a snapshot of
 * LastAccess.OrgNDisLAUpd into OldNDisLAUpd and puts its formatted text in the editable combo box.
 * OK (the button, or Enter in the field) passes the typed text and the snapshot to
 * AcceptInitialValue and hides the dialog unless the text is not a number. Cancel and Escape put
 * the snapshot back and hide the dialog, while the close box only hides it. Captions come from the
 * app's text table for the chosen language, and the two small advice labels shrink to fit the
 * dialog's fixed width.
 */
#include "window/Org_SWSet.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "app/texts.h"
#include "window/Tmbrl.h"
#include "window/captions.h"
#include "window/dialogs.h"

namespace tamberlo::window {

TFrmOrgSet::TFrmOrgSet(TFrmTmbrl& main, IDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      main_(main),
      dialogs_(dialogs) {
  setObjectName("FrmOrgSet");
  // Not modal, so the main window keeps taking input while this dialog is up.
  setModal(false);
  setFixedSize(298, 159);
  QFont f(QStringLiteral("Meiryo UI"));
  f.setPixelSize(12);
  setFont(f);

  Label1 = new QLabel(QStringLiteral("NtfsDisableLastAccessUpdate "), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(21, 16, 240, 15);
  Label4 = new QLabel(this);
  Label4->setObjectName("Label4");
  Label4->setGeometry(20, 40, 90, 15);
  Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  // The box is editable so any value can be typed, but NoInsert keeps typed text out of the list,
  // so the four presets stay its only items.
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->addItems({"80000000", "80000001", "80000002", "80000003"});
  ComboBox1->setEditText(QStringLiteral("80000000"));
  // The field takes focus only when clicked, never through Tab.
  ComboBox1->setFocusPolicy(Qt::ClickFocus);
  ComboBox1->setGeometry(115, 37, 126, 23);
  QFont small = f;
  small.setPixelSize(10);
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Label2->setFont(small);
  Label2->setGeometry(21, 66, 260, 14);
  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  Label3->setFont(small);
  Label3->setGeometry(21, 88, 270, 14);
  QPalette blue = Label3->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 0xd0));
  Label3->setPalette(blue);

  BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QString(), this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setGeometry(161, 120, 80, 25);
  // OK is the default button and Cancel never becomes one, so Enter anywhere in the dialog presses
  // OK.
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QString(), this);
  BitBtn2->setObjectName("BitBtn2");
  BitBtn2->setGeometry(61, 120, 80, 25);
  BitBtn2->setAutoDefault(false);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  // Enter in the value's text field presses OK.
  connect(ComboBox1->lineEdit(), &QLineEdit::returnPressed, this, [this] { BitBtn1Click(); });
  // Texts start in language 0 until SetLangNum is called again.
  SetLangNum(0);
}

void TFrmOrgSet::SetLangNum(int langNum) {
    namespace texts = app::texts;
  setWindowTitle(Tr(texts::kOrgSetTitle, langNum));
  Label4->setText(Tr(texts::kOrgSetLabel4, langNum));
  Label2->setText(Tr(texts::kOrgSetLabel2, langNum));
  Label3->setText(Tr(texts::kOrgSetLabel3, langNum));
  // The advice lines shrink (not below 8 pixels) where the stand-in font is
  // wider than the stored one.
  for (QLabel* label : {Label2, Label3}) {
    QFont f = label->font();
    f.setPixelSize(10);
    // Starting at 10 px, the font drops one pixel at a time while the text is wider than the room
    // from the label's left edge to 4 px short of the right side. For Label2 at x=21 in the 298 px
    // dialog, that room is 273 px. The loop stops at 8 px even if the text is still too wide.
    while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(label->text()) > width() - label->x() - 4) {
      f.setPixelSize(f.pixelSize() - 1);
    }
    label->setFont(f);
    // The label is widened to 2 px short of the right edge (275 px for Label2, instead of its
    // placed 260), so text that fits is not cut off by the placed width.
    label->setFixedWidth(width() - label->x() - 2);
  }
  BitBtn1->setText(QStringLiteral("OK"));
  BitBtn2->setText(Tr(texts::kOrgSetCancel, langNum));
}

void TFrmOrgSet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrmOrgSet::FormShow() {
  // The snapshot, taken on every show, is what Cancel restores and what OK hands over as the old
  // value.
  OldNDisLAUpd = main_.LastAccess.OrgNDisLAUpd;
  ComboBox1->setEditText(QString::fromStdString(lastaccess::FormatSettingValue(main_.LastAccess.OrgNDisLAUpd)));
}

void TFrmOrgSet::BitBtn1Click() {
  // AcceptInitialValue judges the typed text against the snapshot in the current language. Any
  // result other than kNotANumber closes the dialog.
  const app::InitialValueResult result =
      main_.LastAccess.AcceptInitialValue(ComboBox1->currentText().toStdString(), OldNDisLAUpd, main_.LangNum);
  if (result == app::InitialValueResult::kNotANumber) return;  // nothing changed; the dialog stays open
  hide();
}

void TFrmOrgSet::BitBtn2Click() {
  // Puts back the value seen at show time, undoing any change made to OrgNDisLAUpd while the
  // dialog was open.
  main_.LastAccess.OrgNDisLAUpd = OldNDisLAUpd;
  hide();
}

void TFrmOrgSet::reject() { BitBtn2Click(); }

void TFrmOrgSet::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the dialog object alive to be shown again; hide() only takes it off
  // the screen.
  event->ignore();
  hide();  // neither OK's nor Cancel's steps
}

}  // namespace tamberlo::window

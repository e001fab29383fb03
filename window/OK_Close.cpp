/*
 * A non-modal, always-on-top dialog that asks for confirmation, showing a red message memo beside
 * OK and Cancel buttons. The constructor fills the texts for language 0, and SetLangNum swaps in
 * another language's texts, refitting the memo font each time. OK calls the optional
 * onAbortConfirmed callback and then hides the dialog, while Cancel, Escape and the close button
 * only hide it. ShowOver centres the dialog on an owner window and gives OK the focus.
 */
#include "window/OK_Close.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>

#include "window/captions.h"

namespace tamberlo::window {

TOKRightDlg::TOKRightDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("OKRightDlg");
  setWindowTitle(Tr(app::texts::kOKRightTitle, 0));
  setFixedSize(378, 109);
  setModal(false);
  QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
  font.setPixelSize(12);
  setFont(font);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(16, 16, 257, 73);
  // Converting CRLF to LF lets FitMemoFont split on '\n' without leaving a trailing '\r' on each
  // line.
  Memo1->setPlainText(Tr(app::texts::kOKRightMemo, 0).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // The text is set first because the fitting measures the memo's current text.
  FitMemoFont();
  QPalette palette = Memo1->palette();
  palette.setColor(QPalette::Text, Qt::red);
  Memo1->setPalette(palette);
  Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { color: red; }"));

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setGeometry(295, 16, 75, 25);
  OKBtn->setDefault(true);
  OKBtn->setAutoDefault(true);
  CancelBtn = new QPushButton(Tr(app::texts::kOKRightCancel, 0), this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setGeometry(295, 54, 75, 24);
  CancelBtn->setAutoDefault(false);

  setTabOrder(OKBtn, CancelBtn);
  setTabOrder(CancelBtn, Memo1);

  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TOKRightDlg::FitMemoFont() {
  // The stored font is narrow; a wider stand-in is made smaller until the
  // lines fit the memo without wrapping or scrolling.
  const QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
  // With a frame width of 1 and a document margin of 4, the margin is 2*(1+4)+4 = 14, leaving 243
  // by 59 pixels of room.
  const int margin = 2 * (Memo1->frameWidth() + static_cast<int>(Memo1->document()->documentMargin())) + 4;
  QFont memoFont = font();
  // Sizes are tried from 12 down to 9, and the first that fits wins; if none fits, the loop ends
  // at 9 and that size is applied anyway.
  for (int pixels = 12; pixels >= 9; --pixels) {
    memoFont.setPixelSize(pixels);
    QFontMetrics metrics(memoFont);
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    if (widest <= Memo1->width() - margin && metrics.lineSpacing() * lines.size() <= Memo1->height() - margin) break;
  }
  Memo1->setFont(memoFont);
}

void TOKRightDlg::SetLangNum(int langNum) {
  // Language 0 was already applied by the constructor.
  if (langNum == 0) return;  // the stored texts are the Japanese ones
  setWindowTitle(Tr(app::texts::kOKRightTitle, langNum));
  Memo1->setPlainText(Tr(app::texts::kOKRightMemo, langNum).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  CancelBtn->setText(Tr(app::texts::kOKRightCancel, langNum));
  FitMemoFont();
}

void TOKRightDlg::OKBtnClick() {
  // The callback is optional and runs before the dialog hides.
  if (onAbortConfirmed) onAbortConfirmed();
  hide();
}

void TOKRightDlg::CancelBtnClick() { hide(); }

// Escape and the window close button route here, so they hide the dialog without firing the
// callback.
void TOKRightDlg::reject() { CancelBtnClick(); }

void TOKRightDlg::ShowOver(QWidget* owner) {
  if (owner) {
    QRect frame = owner->frameGeometry();
    // Without an owner, the dialog keeps its current position.
    move(frame.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
  activateWindow();
  OKBtn->setFocus();
}

}  // namespace tamberlo::window

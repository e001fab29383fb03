#include "window/OK_Close.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>

namespace tamberlo::window {

TOKRightDlg::TOKRightDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("OKRightDlg");
  setWindowTitle(QString::fromUtf8("終了確認"));
  setFixedSize(378, 109);
  setModal(false);
  QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
  font.setPixelSize(12);
  setFont(font);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(16, 16, 257, 73);
  Memo1->setPlainText(QString::fromUtf8(
      "終了する場合は\u3000ＯＫ\u3000ボタンを\n"
      "動作を続行する場合は\u3000キャンセル\u3000ボタンを\n"
      "押して下さい。\n"
      "\n"
      "中断後の結果は状況に応じて破棄してください"));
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
  CancelBtn = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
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
  const int margin = 2 * (Memo1->frameWidth() + static_cast<int>(Memo1->document()->documentMargin())) + 4;
  QFont memoFont = font();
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
  if (langNum == 0) return;  // the stored texts are the Japanese ones
  setWindowTitle(QStringLiteral("Confirm Stop"));
  Memo1->setPlainText(QStringLiteral(
      "To stop, press the OK button;\n"
      "to go on, press the Cancel button.\n"
      "\n"
      "\n"
      "Discard the results of a stopped run as needed"));
  CancelBtn->setText(QStringLiteral("Cancel"));
  FitMemoFont();
}

void TOKRightDlg::OKBtnClick() {
  if (onAbortConfirmed) onAbortConfirmed();
  hide();
}

void TOKRightDlg::CancelBtnClick() { hide(); }

void TOKRightDlg::reject() { CancelBtnClick(); }

void TOKRightDlg::ShowOver(QWidget* owner) {
  if (owner) {
    QRect frame = owner->frameGeometry();
    move(frame.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
  activateWindow();
  OKBtn->setFocus();
}

}  // namespace tamberlo::window

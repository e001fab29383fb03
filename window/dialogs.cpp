/*
 * Implements the window's dialogs. The QString overloads of IDialogs convert to UTF-8 std::string
 * and call the virtual overloads, and QtDialogs shows each message, confirmation, save dialog and
 * folder chooser as a modal Qt dialog. Every modal run goes through Run, which keeps a closure
 * able to close that dialog with its default answer on upNow_ for as long as the dialog's loop
 * runs. AnswerByDefault sets a flag that makes every later call return at once, writing any text
 * to standard error, and calls the stacked closures innermost first. The message boxes share
 * PrepareBox for their title, plain-text format and centring.
 */
#include "window/dialogs.h"

#include "app/start_close.h"
#include "window/captions.h"

#include <QApplication>
#include <QFile>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <cstdio>

namespace tamberlo::window {

void InstallNotesFiles(const QString& folder) { app::InstallNotesFiles(folder.toStdString()); }

std::optional<QString> IDialogs::AskSaveFile(const SaveRequest& request) {
  // A cancelled dialog passes through as nullopt; a chosen path comes back from UTF-8.
  auto chosen = AskSaveFile(app::SaveRequest{request.startFolder.toStdString(), request.defaultSuffix.toStdString(),
                                             request.filter.toStdString()});
  if (!chosen) return std::nullopt;
  return QString::fromStdString(*chosen);
}

std::optional<QString> IDialogs::ChooseFolder(const QString& title, const QString& startFolder) {
  // The views refer to temporaries that live until the call returns.
  auto chosen = ChooseFolder(std::string_view(title.toStdString()), std::string_view(startFolder.toStdString()));
  if (!chosen) return std::nullopt;
  return QString::fromStdString(*chosen);
}

namespace {

// With fitToContents false, a size set beforehand is kept, as the folder chooser's 420x480 is. It
// uses the owner's screen, else the primary one, and does not move the box when there is no
// screen. For example, an available area of 1920x1040 at the origin has its centre at (959,519),
// so a 400x200 box moves to (759,419).
void CentreOnScreen(QWidget* box, QWidget* owner, bool fitToContents = true) {
  if (fitToContents) box->adjustSize();
  QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect area = screen->availableGeometry();
  box->move(area.center() - QPoint(box->width() / 2, box->height() / 2));
}

// The title defaults to the application's name. With plain-text format, markup in a message is
// shown as written.
void PrepareBox(QMessageBox& box, QWidget* owner, const QString& title = QApplication::applicationName()) {
  box.setWindowTitle(title);
  box.setTextFormat(Qt::PlainText);
  box.show();
  CentreOnScreen(&box, owner);
}

// A box answered by default leaves its text where a session's log finds it.
void ToStandardError(const QString& text) {
  // The text is written in the local 8-bit encoding. The flush puts the line out even when the
  // process ends soon after.
  std::fprintf(stderr, "Tmbrl: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

// Only CRLF pairs become LF; a lone CR is left as it is.
QString Plain(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

}  // namespace

// The closure is pushed before exec and popped after it returns, so upNow_ matches the nesting of
// the open dialogs. Its references to the dialog are therefore never called after the dialog is
// gone.
int QtDialogs::Run(QDialog& dialog, std::function<void()> answerDefault) {
  upNow_.push_back(std::move(answerDefault));
  const int result = dialog.exec();
  upNow_.pop_back();
  return result;
}

// The flag is set first, so any box a handler would show after its default answer returns at once.
void QtDialogs::AnswerByDefault() {
  answerByDefault_ = true;
  // Each box's loop ends when control is back in it; the handler that
  // showed it then goes on with the default answer.
  for (auto it = upNow_.rbegin(); it != upNow_.rend(); ++it) (*it)();
}

void QtDialogs::ShowMessage(std::string_view utf8) {
  const QString text = FromUtf8(utf8);
  // In default mode, no box is shown; the text counts as read.
  if (answerByDefault_) {
    ToStandardError(Plain(text));
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString(), Plain(text), QMessageBox::Ok, owner_);
  PrepareBox(box, owner_);
  // The closure clicks Ok, which ends exec; the text is logged just as if the box had never been
  // shown.
  Run(box, [&box] {
    ToStandardError(box.text());
    box.button(QMessageBox::Ok)->click();
  });
}

// The result is true only for Yes. Escape, the default button and the default answer all give No.
bool QtDialogs::Confirm(std::string_view utf8) {
  const QString text = FromUtf8(utf8);
  if (answerByDefault_) {
    ToStandardError(Plain(text) + QStringLiteral(" -> No"));
    return false;
  }
  QMessageBox box(QMessageBox::Question, QString(), Plain(text), QMessageBox::Yes | QMessageBox::No, owner_);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  // The toolkit's own words, not the application title.
  box.button(QMessageBox::Yes)->setText(Tr(app::texts::kYes, langNum_));
  box.button(QMessageBox::No)->setText(Tr(app::texts::kNo, langNum_));
  PrepareBox(box, owner_, Tr(app::texts::kConfirmTitle, langNum_));
  return Run(box, [&box] {
           ToStandardError(box.text() + QStringLiteral(" -> No"));
           box.button(QMessageBox::No)->click();
         }) != QMessageBox::No;
}

void QtDialogs::ShowError(std::string_view utf8) {
  const QString text = FromUtf8(utf8);
  if (answerByDefault_) {
    ToStandardError(Plain(text));
    return;
  }
  QMessageBox box(QMessageBox::Critical, QString(), Plain(text), QMessageBox::Ok, owner_);
  PrepareBox(box, owner_);
  Run(box, [&box] {
    ToStandardError(box.text());
    box.button(QMessageBox::Ok)->click();
  });
}

// In default mode, the dialog counts as cancelled without being shown.
std::optional<std::string> QtDialogs::AskSaveFile(const app::SaveRequest& request) {
  if (answerByDefault_) return std::nullopt;
  QFileDialog dialog(owner_, QString(), QString::fromStdString(request.startFolder),
                     QString::fromStdString(request.filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
  // With this option false, the dialog asks before an existing file is replaced.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // A rejected dialog or an empty selection gives nullopt; otherwise the first selected path is
  // returned.
  if (Run(dialog, [&dialog] { dialog.reject(); }) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> QtDialogs::ChooseFolder(std::string_view utf8Title, std::string_view utf8Start) {
  const QString title = FromUtf8(utf8Title);
  const QString startFolder = FromUtf8(utf8Start);
  // A folder tree rooted at the starting folder when it exists (only it and
  // the folders below it can be chosen), else at the top of the file
  // system; no button for making folders.
  if (answerByDefault_) return std::nullopt;
  const QString plainTitle = Plain(title);
  // The tree is rooted only when the starting text names an existing directory.
  const bool rooted = !startFolder.isEmpty() && QFileInfo(startFolder).isDir();
  QDialog dialog(owner_);
  // The window title is the last line of the title, so "Copy to\nChoose" gives "Choose"; the label
  // shows every line.
  dialog.setWindowTitle(plainTitle.section(QLatin1Char('\n'), -1));
  auto* layout = new QVBoxLayout(&dialog);
  auto* heading = new QLabel(plainTitle, &dialog);  // multi-line titles shown in full
  heading->setWordWrap(true);
  layout->addWidget(heading);
  auto* model = new QFileSystemModel(&dialog);
  // Only folders and drives are listed, hidden ones included, without the "." and ".." entries.
  model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives | QDir::Hidden);
  model->setReadOnly(true);
  const QString root = rooted ? QFileInfo(startFolder).absoluteFilePath() : QDir::rootPath();
  model->setRootPath(root);
  auto* tree = new QTreeView(&dialog);
  tree->setObjectName("FolderTree");
  tree->setModel(model);
  // Only the name column stays visible.
  for (int column = 1; column < model->columnCount(); ++column) tree->hideColumn(column);
  tree->setHeaderHidden(true);
  // The root itself stays choosable: its parent is the view's root.
  const QModelIndex rootIndex = model->index(root);
  // Rooting the view at the start folder's parent keeps the start folder as a selectable row. The
  // unrooted view uses the index of an empty path, which is the model's top.
  tree->setRootIndex(rooted ? rootIndex.parent() : model->index(QString()));
  if (rooted) {
    tree->setCurrentIndex(rootIndex);
    tree->expand(rootIndex);
  }
  layout->addWidget(tree);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (!rooted) tree->expand(model->index(QDir::rootPath()));
  dialog.resize(420, 480);
  CentreOnScreen(&dialog, owner_, false);
  if (rooted) {
    // Nothing above the starting folder is shown: hide its siblings.
    const QModelIndex parent = rootIndex.parent();
    // The model loads folders asynchronously, so the parent's rows appear over time. Each load
    // hides every row but the start folder's. The connection belongs to the dialog and ends with
    // it.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [=](const QString&) {
      for (int row = 0; row < model->rowCount(parent); ++row) {
        tree->setRowHidden(row, parent, model->index(row, 0, parent) != rootIndex);
      }
    });
  }
  // Accepting with nothing selected also gives nullopt.
  if (Run(dialog, [&dialog] { dialog.reject(); }) != QDialog::Accepted || !tree->currentIndex().isValid()) {
    return std::nullopt;
  }
  return model->filePath(tree->currentIndex()).toStdString();
}

}  // namespace tamberlo::window

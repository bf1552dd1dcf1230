/*
 * Qt dialogs for importing a channel list, and a runner for long work. The ask dialog returns the
 * field's trimmed text only when accepted, and the two boxes block in exec(). StartInBackground
 * shares one Running record among the worker thread, the finished handler and a delayed progress
 * dialog. The thread fills progress, the dialog polls it, Cancel sets the flag the work reads, and
 * the finish hides the dialog and calls done. ChannelListOf turns dropped text into a path or an
 * http(s) address.
 */
#include "platform/qt/channel_list_ui.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "platform/qt/trace.h"

namespace platform::qt {
namespace {

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Half a second of work passes without a dialog; a longer one shows what it did so far.
constexpr int kQuietMs = 500;
constexpr int kProgressEveryMs = 100;

QString Counted(long long n) {
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::DefaultNumberOptions);  // "2,048", as the result box writes it
    return locale.toString(n);
}

// Bytes show as kilobytes rounded up: 1 byte gives 1, 2048 gives 2 and 2049 gives 3. A counter
// still at zero adds no line.
QString ProgressText(const std::string& caption, const WorkProgress& progress) {
    const long long bytes = progress.bytes.load(std::memory_order_relaxed);
    const int entries = progress.entries.load(std::memory_order_relaxed);
    QString text = QString::fromStdString(caption);
    if (bytes > 0) text += QStringLiteral("\n已下载 %1 KB").arg(Counted((bytes + 1023) / 1024));
    if (entries > 0) text += QStringLiteral("\n已读 %1 个频道").arg(Counted(entries));
    return text;
}

}  // namespace

// The dialog and its widgets live on the stack and die on return, so the text is read before
// returning. Cancel or closing the dialog gives nullopt; accepting an empty field gives an empty
// string.
std::optional<std::string> AskForChannelListIn(QWidget* parent, std::string_view explanation) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("channelListDialog"));
    dialog.setWindowTitle(QStringLiteral("导入频道列表"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* words = new QLabel(Text(explanation));
    words->setWordWrap(true);
    layout->addWidget(words);
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("channelListField"));
    field->setAccessibleName(QStringLiteral("频道列表的网址或文件"));
    field->setMinimumWidth(420);
    auto* browse = new QPushButton(QStringLiteral("浏览…"));
    browse->setAutoDefault(false);
    row->addWidget(field, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox;
    QPushButton* take = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    take->setDefault(true);  // Enter in the field imports
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Capturing the dialog by reference holds only because the lambda can run only inside exec().
    // Cancelling the file chooser leaves the field unchanged.
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&dialog, field] {
        const QString file =
            QFileDialog::getOpenFileName(&dialog, QStringLiteral("选择频道列表"), QString(),
                                         QStringLiteral("频道列表 (*.m3u *.m3u8 *.txt);;所有文件 (*)"));
        if (!file.isEmpty()) field->setText(file);
        field->setFocus();
    });
    field->setFocus();
    TracePlayer("list dialog");
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return field->text().trimmed().toStdString();
}

bool ConfirmIn(QWidget* parent, std::string_view text, std::string_view caption) {
    QMessageBox box(QMessageBox::Question, Text(caption), Text(text), QMessageBox::NoButton, parent);
    TracePlayer("list question " + std::string(text));
    QPushButton* yes = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Cancel is both the default and the Escape button, so Enter or Escape alone never confirms.
    // Closing the box counts as No, because the clicked button is then not yes.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void BoxWithDetailsIn(QWidget* parent, std::string_view text, std::string_view details,
                      std::string_view caption) {
    QMessageBox box(QMessageBox::NoIcon, Text(caption), Text(text), QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    if (!details.empty()) box.setDetailedText(Text(details));
    TracePlayer("list box " + std::string(text));
    box.exec();
}

// Running is shared by the thread lambda and the two Qt-thread lambdas, so it lives until the last
// of them lets go. over is touched only on the Qt thread; the worker uses only work and progress.
void StartInBackground(QWidget* parent, BackgroundWork work) {
    struct Running {
        BackgroundWork work;
        WorkProgress progress;
        QPointer<QProgressDialog> dialog;
        bool over = false;
    };
    auto running = std::make_shared<Running>();
    running->work = std::move(work);
    QThread* thread = QThread::create([running] {
        TracePlayer("list work start");
        running->work.work(running->progress);
        TracePlayer("list work end");
    });
    // Both handlers run on the context's thread. With no parent they hang on the application; a
    // deleted parent takes them with it.
    QObject* context = parent != nullptr ? static_cast<QObject*>(parent) : qApp;
    // over is set first so that a timer that has not fired yet shows no dialog. The thread object
    // is deleted later, once its finished signal has returned.
    QObject::connect(thread, &QThread::finished, context, [running, thread] {
        running->over = true;
        if (running->dialog) {
            running->dialog->hide();
            running->dialog->deleteLater();
        }
        thread->deleteLater();
        TracePlayer("list work done");
        running->work.done();
    });
    QTimer::singleShot(kQuietMs, context, [running, parent] {
        if (running->over) return;
        auto* dialog = new QProgressDialog(parent);
        dialog->setObjectName(QStringLiteral("channelListProgress"));
        dialog->setWindowTitle(QStringLiteral("Lumora"));
        dialog->setRange(0, 0);  // how much is left is not known
        dialog->setCancelButtonText(QStringLiteral("取消"));
        dialog->setLabelText(ProgressText(running->work.caption, running->progress));
        // The window goes on meanwhile: channels play, labels answer.
        dialog->setWindowModality(Qt::NonModal);
        // Neither auto close nor auto reset is on, so only the finished handler hides the dialog.
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        // Cancel only sets the shared flag and replaces the label; the work has to notice the flag
        // and return.
        QObject::connect(dialog, &QProgressDialog::canceled, dialog, [running] {
            running->progress.cancel.store(true);
            if (running->dialog) running->dialog->setLabelText(QStringLiteral("正在取消…"));
        });
        auto* tick = new QTimer(dialog);
        // Refreshing stops once cancel is set, so the cancel label is not overwritten. The tick is
        // the dialog's child and goes with it.
        QObject::connect(tick, &QTimer::timeout, dialog, [running] {
            if (running->dialog && !running->progress.cancel.load())
                running->dialog->setLabelText(ProgressText(running->work.caption, running->progress));
        });
        tick->start(kProgressEveryMs);
        running->dialog = dialog;
        dialog->show();
        TracePlayer("list progress");
    });
    // Started only after both handlers are connected, so even very short work finds its finished
    // handler in place.
    thread->start();
}

// An http or https address comes back trimmed, a file URL gives its local path, and a bare name
// becomes absolute against the current folder. An ftp address, or an empty string, gives an empty
// result.
QString ChannelListOf(const QString& given) {
    const QString text = given.trimmed();
    if (text.isEmpty()) return {};
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return text;
    if (scheme == QLatin1String("file")) return url.toLocalFile();
    // A one-letter scheme is read as a drive letter, so such text reaches the path case.
    if (!scheme.isEmpty() && scheme.size() > 1) return {};  // another scheme ("C:" aside)
    return QFileInfo(text).absoluteFilePath();
}

}  // namespace platform::qt

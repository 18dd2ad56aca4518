#include "ui/FetchProgress_p.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

#include <memory>

namespace kardovia {

namespace {

// One fetch's clock and window.
class FetchProgress {
  public:
    explicit FetchProgress(QWidget* owner) : owner_(owner) { clock_.start(); }

    bool fetched(int rows)
    {
        if (progress_ == nullptr && clock_.elapsed() >= kFetchProgressDelay) {
            progress_ = std::make_unique<QProgressDialog>(owner_ != nullptr ? owner_->window() : nullptr);
            progress_->setObjectName(QStringLiteral("fetchProgress"));
            progress_->setWindowTitle(QCoreApplication::translate("Kardovia", "Чтение записей"));
            progress_->setCancelButtonText(QCoreApplication::translate("Kardovia", "Отмена"));
            progress_->setWindowModality(Qt::ApplicationModal);
            progress_->setRange(0, 0);
            progress_->setMinimumDuration(0);
            progress_->setAutoClose(false);
            progress_->setAutoReset(false);
            progress_->show();
        }
        // The window is brought up to date and hears Esc a few dozen times a second, not at
        // every fetch: painting it is what a fetch would otherwise spend its time on.
        if (progress_ != nullptr && (clock_.elapsed() - shown_ >= kFetchProgressStep || shown_ < 0)) {
            shown_ = clock_.elapsed();
            progress_->setLabelText(QCoreApplication::translate("Kardovia", "Прочитано записей: %1").arg(rows));
            QCoreApplication::processEvents();
            if (progress_->wasCanceled() || !progress_->isVisible()) { // Esc, Отмена or the window closed
                return false;
            }
        }
        return true;
    }

  private:
    QPointer<QWidget> owner_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> progress_;
    qint64 shown_ = -1; // when the window was last brought up to date
};

} // namespace

ModelCursor::FetchWatcher fetchProgressWatcher(QWidget* owner)
{
    return [owner]() -> ModelCursor::FetchWatch {
        auto progress = std::make_shared<FetchProgress>(owner);
        return [progress](int rows) { return progress->fetched(rows); };
    };
}

} // namespace kardovia

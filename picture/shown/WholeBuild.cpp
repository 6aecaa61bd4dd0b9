#include "WholeBuild.h"

#include "PictureInputModule.h"

#include <QThreadPool>

#include <atomic>
#include <future>

// Shared with the task, which may outlive the handle by the read it is in.
struct WholeBuild::State
{
    std::atomic<bool> stop = false;
    std::promise<QImage> promise;
    std::shared_future<QImage> result = promise.get_future().share();
};

WholeBuild::WholeBuild(QThreadPool &pool, const QString &path, QSize whole)
    : m_state(std::make_shared<State>())
{
    pool.start([state = m_state, path, whole] {
        QImage picture;
        // A build queued behind one that was stopped costs nothing once it is stopped too.
        if (!state->stop) {
            const picture::Loaded loaded = PictureInputModule::load(path, QRect(QPoint(0, 0), whole), &state->stop);
            if (loaded.error.isEmpty() && loaded.whole == whole && loaded.part == QRect(QPoint(0, 0), whole))
                picture = loaded.picture;
        }
        state->promise.set_value(state->stop ? QImage() : picture);
    });
}

WholeBuild::~WholeBuild()
{
    m_state->stop = true;
}

bool WholeBuild::ready() const
{
    return m_state->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

QImage WholeBuild::picture() const
{
    return m_state->result.get();
}

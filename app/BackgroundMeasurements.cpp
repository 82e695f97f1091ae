/*
 * Keeps one entry for each running measurement in a list guarded by a mutex. Hold adds an entry
 * and returns a guard carrying its id; releasing the guard removes that entry. Both then announce
 * the change, after which Running and Reason give the new state.
 */
#include "BackgroundMeasurements.h"

#include <QStringList>
#include <QThread>

#include <algorithm>
#include <utility>

TBackgroundMeasurements::TGuard::TGuard(TGuard&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), id_(std::exchange(other.id_, 0))
{
}

TBackgroundMeasurements::TGuard& TBackgroundMeasurements::TGuard::operator=(TGuard&& other) noexcept
{
    // Without this test a self-move would end the hold it should keep.
    if (this != &other) {
        Release();
        owner_ = std::exchange(other.owner_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void TBackgroundMeasurements::TGuard::Release()
{
    // The owner is cleared first, so a second Release finds null and stops.
    if (TBackgroundMeasurements* owner = std::exchange(owner_, nullptr))
        owner->Release(id_);
}

TBackgroundMeasurements::TGuard TBackgroundMeasurements::Hold(const QString& what)
{
    std::uint64_t id;
    {
        const std::lock_guard lock(mutex_);
        id = nextId_++;
        holders_.push_back({id, what});
    }
    // Announced after unlocking: a slot called directly may ask Running or Reason, which lock the
    // same non-recursive mutex.
    AnnounceChange();
    return TGuard(this, id);
}

void TBackgroundMeasurements::Release(std::uint64_t id)
{
    {
        const std::lock_guard lock(mutex_);
        holders_.erase(
            std::remove_if(holders_.begin(), holders_.end(), [id](const THolder& holder) { return holder.Id == id; }),
            holders_.end());
    }
    AnnounceChange();
}

void TBackgroundMeasurements::AnnounceChange()
{
    // A worker that lets its guard go as it ends is not the thread whose
    // widgets listen: they hear of it through their event loop.
    if (QThread::currentThread() == thread())
        emit Changed();
    else
        QMetaObject::invokeMethod(
            this, [this] { emit Changed(); }, Qt::QueuedConnection);
}

bool TBackgroundMeasurements::Running() const
{
    const std::lock_guard lock(mutex_);
    return !holders_.empty();
}

QString TBackgroundMeasurements::Reason() const
{
    QStringList what;
    {
        const std::lock_guard lock(mutex_);
        // Equal texts are named once: two holds of "the check runs" still read "its load", two
        // different texts "their load".
        for (const THolder& holder : holders_)
            if (!what.contains(holder.What))
                what << holder.What;
    }
    if (what.isEmpty())
        return {};
    return QStringLiteral("Disabled while %1: %2 load would slow the timing")
        .arg(what.join(QStringLiteral(" and ")), what.size() == 1 ? QStringLiteral("its") : QStringLiteral("their"));
}

TBackgroundMeasurements& BackgroundMeasurements()
{
    // The first caller's thread becomes the object's, the one AnnounceChange compares with.
    static TBackgroundMeasurements measurements;
    return measurements;
}

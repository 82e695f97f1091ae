#pragma once
// Measurements of the program that run on threads beside the window, as the
// Accuracy dialog's check on every processor does. Their load would slow
// what the window times (a benchmark run, the clock of a log header), so
// while one runs the window disables its timed commands and says why.
//
// A dialog takes a guard for as long as its threads run:
//
//     worker_ = std::thread([this, measuring = BackgroundMeasurements().Hold(
//                                      QStringLiteral("the check runs"))] { ... });
//
// The guard is released when it is destroyed or Release()d, on whatever
// thread that happens, so a guard moved into the worker ends with it on
// every path: done, cancelled, closed or failed.
#include <QObject>
#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

class TBackgroundMeasurements : public QObject {
    Q_OBJECT

public:
    // One running measurement, held while its threads run; movable, not
    // copyable.
    class TGuard {
    public:
        TGuard() = default;
        TGuard(TGuard&& other) noexcept;
        TGuard& operator=(TGuard&& other) noexcept;
        TGuard(const TGuard&) = delete;
        TGuard& operator=(const TGuard&) = delete;
        ~TGuard() { Release(); }

        // Ends the hold at once; a released guard does nothing more.
        void Release();
        bool Held() const { return owner_ != nullptr; }

    private:
        friend class TBackgroundMeasurements;
        TGuard(TBackgroundMeasurements* owner, std::uint64_t id) : owner_(owner), id_(id) {}

        TBackgroundMeasurements* owner_ = nullptr;
        std::uint64_t id_ = 0;
    };

    explicit TBackgroundMeasurements(QObject* parent = nullptr) : QObject(parent) {}

    // Holds until the guard goes. `what` completes "Disabled while ...", as
    // "the accuracy check runs on every processor".
    [[nodiscard]] TGuard Hold(const QString& what);

    bool Running() const;
    // Why a timed command is disabled now, for its tip; empty while nothing
    // runs.
    QString Reason() const;

signals:
    // Something started or ended; always delivered on this object's thread.
    void Changed();

private:
    void Release(std::uint64_t id);
    void AnnounceChange();

    struct THolder {
        std::uint64_t Id;
        QString What;
    };
    mutable std::mutex mutex_;
    std::vector<THolder> holders_;
    std::uint64_t nextId_ = 1;
};

// The program's one: the processors they load are the whole machine's, so
// every window hears of every dialog's measurement. Made on first use, which
// must be on the window's thread.
TBackgroundMeasurements& BackgroundMeasurements();

#pragma once

#include "core/CTableViewModelItem_SearchResult.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <functional>

// What one search looks through: per day its dated input and output directory, the boxes
// "Прием" and "Передача", and the bytes a file must contain (empty: every file).
struct SearchRequest
{
    struct Day
    {
        QDate date;
        QString inputDir;
        QString outputDir;
    };
    QVector<Day> days;
    bool input = true;
    bool output = true;
    QByteArray needle;
};

// Searches telegram files on a thread of its own and hands the rows to the owner's thread in
// the order found (per day the input directory, then the output directory, each by file
// name), in batches. Starting a new search or cancelling drops the running one: no row of it
// is delivered afterwards.
class CSearchWorker : public QObject
{
    Q_OBJECT

public:
    explicit CSearchWorker(QObject *parent = nullptr);
    ~CSearchWorker() override;

    void start(const SearchRequest &request);
    void cancel();
    bool isRunning() const { return running; }

    using Rows = QList<CTableViewModelItem_SearchResult>;
    // One search on the calling thread: rows go to sink in order, a batch when batchSize rows
    // are collected or batchMs passed since the last one, and the rest at the end. Stops early
    // when cancelled() turns true. Returns the number of rows found.
    static int run(const SearchRequest &request, const std::function<void(Rows &&)> &sink,
                   const std::function<bool()> &cancelled = nullptr, int batchSize = 2000,
                   int batchMs = 40);

signals:
    void signalRows(const QList<CTableViewModelItem_SearchResult> &rows);
    void signalFinished();

private:
    void deliver(quint64 search, const Rows &rows);
    void finish(quint64 search);

    QThread thread;
    QObject *context = nullptr;  // lives in thread; the searches run in its event loop
    std::atomic<quint64> current{0};
    bool running = false;
};

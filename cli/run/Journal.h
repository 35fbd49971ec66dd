#pragma once

#include <QJsonObject>
#include <QString>
#include <atomic>

// An append-only record of devices as they end: one JSON object per line.
// Each line goes to the file in a single write to a descriptor opened for
// appending, so runs that share the file never tear each other's lines.
class Journal {
public:
    // Opens (or creates, readable by its owner only) the file. Throws
    // CommandError when it cannot.
    explicit Journal(const QString& path);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Writes the entry as one line; the first line that cannot be written in
    // full is reported on stderr, and the run goes on.
    void Append(const QJsonObject& entry);
    // Some line could not be written: the run's exit status is 1.
    bool Failed() const { return m_failed; }

private:
    QString m_path;
    int m_fd;
    std::atomic<bool> m_failed{false};
};

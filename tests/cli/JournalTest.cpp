/*
 * Tests of Journal, which appends JSON objects as lines to a file. Concurrent writers, each with
 * its own Journal on one file, never mix within a line. An existing file is appended to, while a
 * new file is created unreadable by group and others. Unusable paths throw CommandError when the
 * Journal is constructed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <thread>

#include "commands/CommandSupport.h"
#include "run/Journal.h"
#include "support/TestFiles.h"

TEST(Journal, LinesOfConcurrentWritersNeverTear) {
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.jsonl");
    constexpr int kWriters = 4;
    constexpr int kLines = 200;
    // Lines far longer than a pipe's atomic size.
    const QString padding(10000, 'p');
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.emplace_back([&, writer] {
            Journal journal(path);  // each with its own descriptor, as separate runs have
            for (int line = 0; line < kLines; ++line) {
                journal.Append({{"writer", writer}, {"line", line}, {"padding", padding}});
            }
        });
    }
    for (auto& thread : writers) {
        thread.join();
    }
    const QList<QByteArray> lines = ReadFile(path).split('\n');
    // Every line ends in a newline, so the split yields one empty piece after the last line. A
    // torn line would change the count or fail to parse with its full padding.
    ASSERT_EQ(lines.size(), kWriters * kLines + 1);
    EXPECT_TRUE(lines.back().isEmpty());
    std::vector<int> next(kWriters, 0);
    for (int i = 0; i < kWriters * kLines; ++i) {
        const QJsonObject entry = QJsonDocument::fromJson(lines[i]).object();
        ASSERT_EQ(entry["padding"].toString().size(), padding.size()) << "line " << i;
        // Each writer's lines must appear in the order it wrote them, though the writers may
        // alternate line by line.
        EXPECT_EQ(entry["line"].toInt(), next[entry["writer"].toInt()]++);
    }
}

TEST(Journal, AppendsToWhatIsThereAndKeepsANewFilePrivate) {
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.jsonl");
    ASSERT_TRUE(WriteFile(path, "{\"earlier\":true}\n"));
    Journal(path).Append({{"later", true}});
    EXPECT_EQ(ReadFile(path), "{\"earlier\":true}\n{\"later\":true}\n");

    const QString fresh = dir.filePath("fresh.jsonl");
    Journal(fresh).Append({});
    EXPECT_EQ(QFile(fresh).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(Journal, RefusesWhatItCannotAppendTo) {
    QTemporaryDir dir;
    EXPECT_THROW(Journal(dir.filePath("no/such/folder/journal")), CommandError);
    // A folder and a path under missing folders both throw.
    EXPECT_THROW(Journal(dir.path()), CommandError);
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_THROW(Journal{fifo}, CommandError);  // refused at once, never waiting on a reader
}

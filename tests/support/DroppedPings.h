#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <utility>

// Runs a program with input on its standard input; answers its exit status
// (-1 when it did not end) and what it printed.
inline std::pair<int, QByteArray> Piped(const QString& program, const QStringList& arguments,
                                        const QByteArray& input) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    const bool ended = process.waitForFinished(30000);
    return {ended ? process.exitCode() : -1, process.readAll()};
}

// Has nftables drop the echo requests to these addresses, as a site's firewall
// may. Only for a network namespace the test made itself (PrivateNetwork), so
// that the rule reaches nothing else. Answers nft's status and what it said.
inline std::pair<int, QByteArray> DropPingsTo(const QStringList& addresses) {
    const QByteArray rule =
        "table ip varnel_test {\n"
        "  chain out {\n"
        "    type filter hook output priority 0;\n"
        "    ip daddr { " +
        addresses.join(", ").toLatin1() +
        " } icmp type echo-request drop\n"
        "  }\n"
        "}\n";
    return Piped("nft", {"-f", "-"}, rule);
}

/*
 * Builds the jobs a run gives each device: an upgrade, an address-book download and a bare FTP
 * login, each a function of the device entry and its Attempt. The upgrade and the dry run share
 * ReachAndPlan, which connects through Reach, plans with PlanUpgrade and turns any failure into an
 * outcome. TransferOutcome maps each transfer result to an outcome and leaves the attempt's
 * failure set to match. The upgrade lends CarryOut pointers into the Attempt, so the run's live
 * display sees sent files as they go.
 */
#include "run/DeviceJobs.h"

#include <QFileInfo>

#include "app/DottedAddress.h"
#include "transfer/AddressBookTransfer.h"
#include "transfer/DevicePlan.h"
#include "transfer/FtpSession.h"
#include "transfer/RemoteContent.h"

namespace {

// Every sent file holds on the device what was sent, checked over a new
// connection; otherwise why not.
TransferFailure VerifyOnDevice(const DeviceEntry& device, Attempt& attempt) {
    // A fresh session, apart from the one that sent the files; its poll callback stops the
    // connection once the attempt's progress answers false.
    FtpSession ftp(device.ipAddress, device.userId, device.password,
                   [&attempt] { return attempt.progress.Poll(); });
    if (!ftp.Connect()) {
        return ftp.failure();
    }
    ContentCheck check(ftp);
    const TransferFailure failure = VerifySent(check, attempt.sent);
    attempt.Tell("verified by " + check.Method());
    return failure;
}

}  // namespace

// Done clears the failure and NoAnswer sets it. FtpFailed keeps what the transfer filled in: a
// LocalFile reason, a local file that could not be read or written, gives LocalError, and any
// other reason gives FtpFailed.
Outcome TransferOutcome(TransferResult result, TransferFailure& failure) {
    switch (result) {
        case TransferDone:
            failure = {};
            return Outcome::Done;
        case TransferNoAnswer:
            failure = {FailureReason::NoAnswer, {}, 0};
            return Outcome::NoAnswer;
        case TransferFtpFailed:
            break;
    }
    return failure.reason == FailureReason::LocalFile ? Outcome::LocalError : Outcome::FtpFailed;
}

// With no session, Reach's result decides the outcome. A plan that failed passes its failure to
// the attempt and ends FtpFailed or LocalError.
PlannedDevice ReachAndPlan(const DeviceEntry& device, Attempt& attempt, const UpgradeSource& source,
                           bool skipCurrent) {
    PlannedDevice planned;
    TransferResult reached = TransferDone;
    planned.ftp = Reach(device, attempt, reached);
    if (!planned.ftp) {
        planned.failed = TransferOutcome(reached, attempt.failure);
        return planned;
    }
    planned.plan = PlanUpgrade(*planned.ftp, source, skipCurrent);
    for (const QByteArray& path : planned.plan.skipped) {
        attempt.Tell("skip " + path + " (not a file name)");
    }
    if (!planned.plan.comparedBy.isEmpty()) {
        attempt.Tell("compared by " + planned.plan.comparedBy);
    }
    if (planned.plan.failure) {
        attempt.failure = planned.plan.failure;
        planned.failed = TransferOutcome(TransferFtpFailed, attempt.failure);
    }
    return planned;
}

DeviceJob UpgradeJob(const UpgradeSource& source, bool verify, bool skipCurrent) {
    return [=](const DeviceEntry& device, Attempt& attempt) {
        const PlannedDevice planned = ReachAndPlan(device, attempt, source, skipCurrent);
        if (planned.failed) {
            return *planned.failed;
        }
        if (planned.plan.current) {
            return Outcome::Current;
        }
        // Pointers into the attempt, which outlives CarryOut, so the transfer fills sent, failure,
        // refusals and bytes in place.
        TransferHooks hooks;
        hooks.sent = &attempt.sent;
        hooks.failure = &attempt.failure;
        hooks.refused = &attempt.refused;
        hooks.bytesSent = &attempt.bytes;
        const TransferResult result = CarryOut(*planned.ftp, planned.plan, attempt.progress, hooks);
        for (const TransferFailure& refusal : attempt.refused) {
            attempt.Tell("refused: " + FailureText(refusal));
        }
        const Outcome outcome = TransferOutcome(result, attempt.failure);
        // Verification runs only after a complete transfer; its failure replaces the attempt's,
        // which TransferOutcome had just cleared.
        if (outcome == Outcome::Done && verify) {
            attempt.failure = VerifyOnDevice(device, attempt);
            if (attempt.failure) {
                return Outcome::VerifyFailed;
            }
        }
        return outcome;
    };
}

DeviceJob DownloadJob(std::function<QString(const DeviceEntry&)> path) {
    return [path](const DeviceEntry& device, Attempt& attempt) {
        // A malformed address counts as no answer, without any probe.
        if (!IsDottedIPv4(device.ipAddress) || !attempt.Probe(device.ipAddress)) {
            return TransferOutcome(TransferNoAnswer, attempt.failure);
        }
        const QString file = path(device);
        if (!DownloadAddressBook(attempt.progress, device, file, &attempt.failure,
                                 Keep::WholeAddressBook)) {
            return TransferOutcome(TransferFtpFailed, attempt.failure);
        }
        // Bytes counted are the size of the local file as written.
        attempt.bytes += QFileInfo(file).size();
        return TransferOutcome(TransferDone, attempt.failure);
    };
}

DeviceJob LoginJob() {
    return [](const DeviceEntry& device, Attempt& attempt) {
        // A failed Connect is NoAnswer with the session's own failure, never LocalError, since
        // TransferOutcome is bypassed.
        if (!IsDottedIPv4(device.ipAddress)) {
            return TransferOutcome(TransferNoAnswer, attempt.failure);
        }
        FtpSession ftp(device.ipAddress, device.userId, device.password,
                       [&attempt] { return attempt.progress.Poll(); });
        if (!ftp.Connect()) {
            attempt.failure = ftp.failure();
            return Outcome::NoAnswer;
        }
        return Outcome::Reachable;
    };
}

#pragma once

#include <QString>
#include <stdexcept>

// A file that could not be opened, read or written. Carries the file's name and
// a report text in the words users know from their desktop's file errors.
class FileError : public std::runtime_error {
public:
    enum class Kind {
        NotFound,
        AccessDenied,
        ReadFailed,
        WriteFailed,  // nothing of the earlier file was changed
        NoSpace,      // the same, for want of disk space
        LeftPartly,   // a file rewritten in place may hold part of the new data
        UntrustedLink,
        ForeignFile,  // another user's file in a folder that every user may write
        EndOfFile,
        TooLarge,  // more bytes than a file of its kind can hold
    };

    FileError(Kind kind, const QString& fileName);

    // Picks NotFound, AccessDenied, NoSpace or the given fallback from the errno value of a failed
    // call.
    static FileError FromErrno(int error, Kind fallback, const QString& fileName);

    Kind kind() const { return m_kind; }
    const QString& fileName() const { return m_fileName; }
    QString Report() const;

private:
    Kind m_kind;
    QString m_fileName;
};

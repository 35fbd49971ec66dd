/*
 * Builds the user-facing message for each kind of file failure. The std::runtime_error text is the
 * fixed "file error", so the file's name and the kind of failure are worded only by Report().
 */
#include "app/FileError.h"

FileError::FileError(Kind kind, const QString& fileName)
    : std::runtime_error("file error"), m_kind(kind), m_fileName(fileName) {}

// Each kind puts the file name as given, unquoted, in place of %1. The write kinds also tell
// whether the earlier file survived, in line with what WriteFailed, NoSpace and LeftPartly promise
// in the header.
QString FileError::Report() const {
    switch (m_kind) {
        case Kind::NotFound:
            return QStringLiteral("%1 was not found.").arg(m_fileName);
        case Kind::AccessDenied:
            return QStringLiteral("Access to %1 was denied.").arg(m_fileName);
        case Kind::ReadFailed:
            return QStringLiteral("An error occurred while reading %1.").arg(m_fileName);
        case Kind::WriteFailed:
            return QStringLiteral("An error occurred while writing %1. The earlier file is kept.")
                .arg(m_fileName);
        case Kind::NoSpace:
            return QStringLiteral(
                       "There is not enough disk space to write %1. The earlier file is kept.")
                .arg(m_fileName);
        case Kind::LeftPartly:
            return QStringLiteral(
                       "An error occurred while writing %1, which may now be incomplete.")
                .arg(m_fileName);
        case Kind::UntrustedLink:
            return QStringLiteral(
                       "%1 is a symbolic link in a folder that every user may write, made by "
                       "another user; it is not followed, and nothing was written.")
                .arg(m_fileName);
        case Kind::ForeignFile:
            return QStringLiteral(
                       "%1 belongs to another user, in a folder that every user may write; it is "
                       "not written into or replaced, and nothing was written.")
                .arg(m_fileName);
        case Kind::EndOfFile:
            return QStringLiteral("An attempt was made to access %1 past its end.").arg(m_fileName);
        case Kind::TooLarge:
            return QStringLiteral("%1 is larger than any file of its kind can be; it was not read.")
                .arg(m_fileName);
    }
    // Reached only for a value outside the enumerators, and gives an empty report.
    return {};
}

/*
 * Keeps device address books in a git repository through libgit2. The constructor opens the
 * folder's own repository, or creates and marks a new one, and refuses a folder that holds other
 * things. Record builds a tree from the last commit plus the book files just written for the
 * devices reached, commits only when a book's content differs, then resets the index to that tree.
 * ReadFromHistory reads one device's book at a given revision. Each libgit2 handle is held in
 * Git<T>, so it is freed on every path, including a HistoryError thrown by Check.
 */
#include "history/BackupHistory.h"

#include <git2.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <set>

namespace {

// Each overload picks the libgit2 free function for its pointer type, so one deleter serves every
// Git<T>.
struct GitFree {
    void operator()(git_config* p) const { git_config_free(p); }
    void operator()(git_index* p) const { git_index_free(p); }
    void operator()(git_object* p) const { git_object_free(p); }
    void operator()(git_signature* p) const { git_signature_free(p); }
    void operator()(git_tree* p) const { git_tree_free(p); }
    void operator()(git_tree_entry* p) const { git_tree_entry_free(p); }
    void operator()(git_treebuilder* p) const { git_treebuilder_free(p); }
};
template <typename T>
using Git = std::unique_ptr<T, GitFree>;

// Throws HistoryError with libgit2's explanation when code reports a failure.
void Check(int code, const QString& what) {
    // libgit2 reports failure with a negative code; zero and positive codes pass.
    if (code >= 0) {
        return;
    }
    // git_error_last can be null, hence the fallback text.
    const git_error* error = git_error_last();
    throw HistoryError{what + ": " + QString::fromUtf8(error ? error->message : "git error")};
}

// libgit2 takes and gives paths in UTF-8 on every system (QFile::encodeName
// would give Windows' ANSI code page there).
QByteArray GitPath(const QString& path) { return path.toUtf8(); }

// The repository whose working folder is exactly folder; null when there is none.
git_repository* OpenExactly(const QString& folder) {
    git_repository* repository = nullptr;
    // GIT_REPOSITORY_OPEN_NO_SEARCH keeps libgit2 from climbing to parent folders, so a folder
    // inside another repository is not mistaken for that repository.
    const int code = git_repository_open_ext(&repository, GitPath(folder).constData(),
                                             GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr);
    // No repository here; the constructor then decides whether to create one.
    if (code == GIT_ENOTFOUND) {
        return nullptr;
    }
    Check(code, "cannot open the history in " + folder);
    // Books are taken from files in the working folder, which a bare repository lacks. The handle
    // is freed by hand because nothing owns it yet.
    if (git_repository_is_bare(repository)) {
        git_repository_free(repository);
        throw HistoryError{folder + " is a bare repository; back up into a working folder"};
    }
    return repository;
}

// The last commit's tree; null before the first commit.
Git<git_tree> HeadTree(git_repository* repository) {
    git_object* tree = nullptr;
    const int code = git_revparse_single(&tree, repository, "HEAD^{tree}");
    // A repository with no commit yet gives a null tree. The tree builder then starts empty, and
    // SameInTree counts every book as changed.
    if (code == GIT_ENOTFOUND || code == GIT_EUNBORNBRANCH) {
        return nullptr;
    }
    Check(code, "cannot read the last backup");
    // The revision was peeled to a tree, so the object is that tree.
    return Git<git_tree>(reinterpret_cast<git_tree*>(tree));
}

bool SameInTree(git_tree* tree, const QByteArray& name, const git_oid& id) {
    git_tree_entry* entry = nullptr;
    // A missing tree or a missing entry counts as different, so a device's first backup counts as
    // a change.
    if (!tree || git_tree_entry_bypath(&entry, tree, name.constData()) != 0) {
        return false;
    }
    // An entry from git_tree_entry_bypath belongs to the caller and must be freed.
    const Git<git_tree_entry> owned(entry);
    return git_oid_equal(git_tree_entry_id(entry), &id);
}

// What the message says of a failed device.
QByteArray FailureLine(const DeviceOutcome& result) {
    // The address and outcome name, then ": reason" when failure is set. The detail is added
    // whenever it is non-empty, even if failure is not set.
    QByteArray line = "  " + result.device.entry.ipAddress + " " + OutcomeName(result.outcome);
    if (result.failure) {
        line += QByteArray(": ") + ReasonName(result.failure.reason);
    }
    if (!result.failure.detail.isEmpty()) {
        line += " " + result.failure.detail;
    }
    return line + "\n";
}

QByteArray Message(const std::vector<QByteArray>& changed,
                   const std::vector<const DeviceOutcome*>& failed) {
    // One changed device is named by its address; otherwise the devices are counted. With 3
    // changed and 1 failed: "Backup: 3 devices changed, 1 device failed". Record calls this only
    // when at least one book changed.
    QByteArray subject = changed.size() == 1
                             ? "Backup: " + changed.front() + " changed"
                             : "Backup: " + QByteArray::number(changed.size()) + " devices changed";
    if (!failed.empty()) {
        subject += ", " + QByteArray::number(failed.size()) +
                   (failed.size() == 1 ? " device" : " devices") + " failed";
    }
    // The blank line separates the subject from the body, as git expects of a commit message.
    QByteArray body = "\n\nChanged:\n";
    for (const QByteArray& address : changed) {
        body += "  " + address + "\n";
    }
    if (!failed.empty()) {
        body += "Failed:\n";
    }
    for (const DeviceOutcome* failure : failed) {
        body += FailureLine(*failure);
    }
    return subject + body;
}

Git<git_signature> Signature(git_repository* repository) {
    git_signature* signature = nullptr;
    // Uses user.name and user.email from git's config when they are set; otherwise a fixed
    // identity with the current time.
    if (git_signature_default(&signature, repository) != 0) {
        Check(git_signature_now(&signature, "varnelctl", "varnelctl@localhost"),
              "cannot sign the backup");
    }
    return Git<git_signature>(signature);
}

// git shows the address books as the lines of 'varnelctl addressbook FILE'
// (the records, as show prints them): the attributes name the driver for
// every book, and the repository's own config says what the driver runs.
constexpr char kDiffDriver[] = "varnel-addressbook";
// The names below only count as a book's name when the file is at the top of the tree.
constexpr char kAttributesFile[] = ".gitattributes";
// Set in the config of every repository this tool makes.
constexpr char kMadeHere[] = "varnel.history";

// One line, "*.cpe diff=" and the driver name, which gives every .cpe file the driver.
QByteArray Attributes() { return QByteArray("*.cpe diff=") + kDiffDriver + "\n"; }

Git<git_config> Config(git_repository* repository) {
    git_config* config = nullptr;
    Check(git_repository_config(&config, repository), "cannot read the history's config");
    return Git<git_config>(config);
}

// A repository of the tool's own: made with its mark, and the diff driver.
void MarkAsHistory(git_repository* repository, const QString& folder) {
    // QIODevice::NewOnly fails if the file already exists, so an existing .gitattributes is never
    // overwritten.
    QFile file(folder + "/" + kAttributesFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(Attributes()) != Attributes().size() || !file.flush()) {
        throw HistoryError{"cannot write " + file.fileName()};
    }
    const Git<git_config> config = Config(repository);
    // Sets diff.<driver>.textconv to "varnelctl addressbook": git runs it on each book and
    // compares its output rather than the raw bytes.
    Check(git_config_set_string(config.get(),
                                (QByteArray("diff.") + kDiffDriver + ".textconv").constData(),
                                "varnelctl addressbook"),
          "cannot set the history's diff driver");
    // This mark lets later opens skip the HoldsOnlyBooks check.
    Check(git_config_set_bool(config.get(), kMadeHere, 1), "cannot mark the history");
}

bool IsBookName(const QByteArray& name) {
    // Accepts .gitattributes and any name ending in .cpe that does not start with a dot: "a.cpe"
    // passes, while ".a.cpe" and "notes.txt" do not.
    return name == kAttributesFile || (name.endsWith(".cpe") && !name.startsWith('.'));
}

// Whether a repository that the tool did not mark holds only books (a history
// made before the mark), in its last commit, its index and its folder.
bool HoldsOnlyBooks(git_repository* repository, const QString& folder) {
    if (const Git<git_tree> tree = HeadTree(repository)) {
        // Only the top level is checked; a subfolder entry is not a blob, so it fails.
        for (size_t i = 0; i < git_tree_entrycount(tree.get()); ++i) {
            const git_tree_entry* entry = git_tree_entry_byindex(tree.get(), i);
            if (git_tree_entry_type(entry) != GIT_OBJECT_BLOB ||
                !IsBookName(git_tree_entry_name(entry))) {
                return false;
            }
        }
    }
    git_index* rawIndex = nullptr;
    Check(git_repository_index(&rawIndex, repository), "cannot read the history's index");
    const Git<git_index> index(rawIndex);
    for (size_t i = 0; i < git_index_entrycount(index.get()); ++i) {
        if (!IsBookName(git_index_get_byindex(index.get(), i)->path)) {
            return false;
        }
    }
    // The folder listing includes hidden and system entries. Besides books, only ".git" and names
    // containing ".cpe.tmp-" are let through.
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray encoded = QFile::encodeName(name);
        if (encoded != ".git" && !IsBookName(encoded) && !encoded.contains(".cpe.tmp-")) {
            return false;
        }
    }
    return true;
}

bool MadeHere(git_repository* repository) {
    int marked = 0;
    // A missing key makes git_config_get_bool fail, so an unmarked repository answers false, as
    // does a mark set to false.
    return git_config_get_bool(&marked, Config(repository).get(), kMadeHere) == 0 && marked;
}

// The last commit's tree with the books of the devices reached put in, built
// from the files alone: nothing else in the folder, and nothing staged in
// the index, can reach the commit.
git_oid BooksTree(git_repository* repository, git_tree* last, const QString& folder,
                  const std::set<QByteArray>& reached) {
    // Starting from the last tree keeps the books of devices not reached this time at their last
    // committed content.
    git_treebuilder* rawBuilder = nullptr;
    Check(git_treebuilder_new(&rawBuilder, repository, last), "cannot build the backup's tree");
    const Git<git_treebuilder> builder(rawBuilder);
    git_oid id;
    // .gitattributes is added from memory, never from disk, whenever the last tree lacks it, as in
    // a first commit.
    if (git_treebuilder_get(builder.get(), kAttributesFile) == nullptr) {
        Check(git_blob_create_from_buffer(&id, repository, Attributes().constData(),
                                          static_cast<size_t>(Attributes().size())),
              "cannot take the attributes");
        Check(git_treebuilder_insert(nullptr, builder.get(), kAttributesFile, &id,
                                     GIT_FILEMODE_BLOB),
              "cannot take the attributes");
    }
    // Each reached device's book is read from the folder and replaces its entry; a missing file
    // makes Check throw.
    for (const QByteArray& address : reached) {
        const QByteArray name = BackupFileName(address);
        Check(git_blob_create_from_disk(
                  &id, repository, GitPath(folder + "/" + QString::fromLatin1(name)).constData()),
              "cannot take " + name);
        Check(git_treebuilder_insert(nullptr, builder.get(), name.constData(), &id,
                                     GIT_FILEMODE_BLOB),
              "cannot take " + name);
    }
    // Writes only the tree object; nothing points at it until Record commits it.
    Check(git_treebuilder_write(&id, builder.get()), "cannot write the backup's tree");
    return id;
}

}  // namespace

// libgit2 counts its init calls, so each Library pairs one init with one shutdown and nested ones
// are allowed.
BackupHistory::Library::Library() { git_libgit2_init(); }
BackupHistory::Library::~Library() { git_libgit2_shutdown(); }

// The repository handle is freed with git_repository_free whenever it is replaced or the history
// ends.
BackupHistory::BackupHistory(const QString& folder)
    : m_folder(folder), m_repository(nullptr, git_repository_free) {
    const QDir dir(folder);
    if (dir.exists()) {
        m_repository.reset(OpenExactly(folder));
    }
    if (m_repository) {
        // An unmarked repository is accepted only when it holds nothing but books.
        if (!MadeHere(m_repository.get()) && !HoldsOnlyBooks(m_repository.get(), folder)) {
            throw HistoryError{folder +
                               " is a git repository that holds other files than address "
                               "books; back up into a new or empty folder"};
        }
        return;
    }
    // A folder that exists, is not a repository and holds anything at all is refused; an empty or
    // absent folder goes on to be created.
    if (dir.exists() &&
        !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        throw HistoryError{folder +
                           " holds files but is not a git repository; back up into a new or "
                           "empty folder"};
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        throw HistoryError{"cannot create the folder " + folder};
    }
    git_repository* repository = nullptr;
    // A non-bare repository is made, with .git inside folder, so the books sit in its working
    // folder.
    Check(git_repository_init(&repository, GitPath(folder).constData(), 0),
          "cannot create a repository in " + folder);
    // The handle is stored before marking, so if MarkAsHistory throws, the member's deleter still
    // frees it as construction unwinds.
    m_repository.reset(repository);
    MarkAsHistory(repository, folder);
}

BackupHistory::~BackupHistory() = default;

// Removes lock files under the repository's git folder that have been untouched for over 60
// seconds, skipping objects/. Returns the paths actually removed; one that cannot be removed is
// left out.
std::vector<QString> BackupHistory::RemoveStaleLocks() {
    constexpr int kStaleSeconds = 60;
    const QString gitFolder = QString::fromUtf8(git_repository_path(m_repository.get()));
    // A lock last written 90 seconds ago is removed; one written 30 seconds ago is kept, since
    // another git process may still hold it.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-kStaleSeconds);
    std::vector<QString> removed;
    QDirIterator files(gitFolder, {"*.lock"}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (!file.startsWith(gitFolder + "objects/") &&
            files.fileInfo().lastModified().toUTC() < before && QFile::remove(file)) {
            removed.push_back(file);
        }
    }
    return removed;
}

HistoryCommit BackupHistory::Record(const std::vector<DeviceOutcome>& results) {
    // A set drops repeated addresses and keeps them in byte order, which is the order changed
    // lists them in.
    std::set<QByteArray> reached;
    std::vector<const DeviceOutcome*> failed;
    for (const DeviceOutcome& result : results) {
        // Every other outcome appears only in the message; that device's book stays as last
        // committed.
        if (result.outcome == Outcome::Done) {
            reached.insert(result.device.entry.ipAddress);
        } else {
            failed.push_back(&result);
        }
    }
    git_repository* repository = m_repository.get();
    const Git<git_tree> last = HeadTree(repository);
    const git_oid treeId = BooksTree(repository, last.get(), m_folder, reached);
    git_tree* rawTree = nullptr;
    Check(git_tree_lookup(&rawTree, repository, &treeId), "cannot read the backup's tree");
    const Git<git_tree> tree(rawTree);

    HistoryCommit result;
    // Equal contents give equal blob ids, so rewriting an unchanged book is not a change.
    for (const QByteArray& address : reached) {
        const QByteArray name = BackupFileName(address);
        const git_tree_entry* entry = git_tree_entry_byname(tree.get(), name.constData());
        if (entry && !SameInTree(last.get(), name, *git_tree_entry_id(entry))) {
            result.changed.push_back(address);
        }
    }
    // Nothing is committed when no book changed, even if some devices failed; commit is then left
    // empty.
    if (result.changed.empty()) {
        return result;
    }
    git_object* parent = nullptr;
    // Only a history that already has a commit gives a parent; the first commit has none.
    if (last) {
        Check(git_revparse_single(&parent, repository, "HEAD^{commit}"),
              "cannot read the last backup");
    }
    const Git<git_object> ownedParent(parent);
    // When parent is null, the count passed below is 0, so this element is never read.
    const git_commit* parents[] = {reinterpret_cast<const git_commit*>(parent)};
    const Git<git_signature> signature = Signature(repository);
    git_oid commitId;
    // Passing "HEAD" moves the current branch to the new commit.
    Check(git_commit_create(&commitId, repository, "HEAD", signature.get(), signature.get(),
                            nullptr, Message(result.changed, failed).constData(), tree.get(),
                            parent ? 1 : 0, parents),
          "cannot commit the backup");
    // git_oid_tostr_s returns a buffer that libgit2 reuses, so it is stored at once.
    result.commit = git_oid_tostr_s(&commitId);
    // The index follows the commit, so that git status shows the books unchanged.
    git_index* rawIndex = nullptr;
    Check(git_repository_index(&rawIndex, repository), "cannot read the history's index");
    const Git<git_index> index(rawIndex);
    // Resets the index to the committed tree; the working files already match it, since the books
    // were taken from them.
    Check(git_index_read_tree(index.get(), tree.get()), "cannot write the history's index");
    Check(git_index_write(index.get()), "cannot write the history's index");
    return result;
}

QByteArray ReadFromHistory(const QString& folder, const QByteArray& address,
                           const QByteArray& revision) {
    // ReadFromHistory is called without a BackupHistory, so it keeps libgit2 initialised for the
    // length of the call.
    const BackupHistory::Library library;
    const std::unique_ptr<git_repository, void (*)(git_repository*)> repository(
        OpenExactly(folder), git_repository_free);
    if (!repository) {
        throw HistoryError{folder + " is not a backup history (no git repository there)"};
    }
    const QByteArray name = BackupFileName(address);
    git_object* object = nullptr;
    // Uses git's revision:path syntax: a revision of HEAD~2 gives the book as it stood two commits
    // before HEAD. The failure text names both the book and the revision.
    Check(git_revparse_single(&object, repository.get(), revision + ":" + name),
          QString::fromLocal8Bit(name + " at " + revision));
    const Git<git_object> owned(object);
    git_object* blob = nullptr;
    // If the path names a folder, it cannot be peeled to a blob, and Check throws.
    Check(git_object_peel(&blob, object, GIT_OBJECT_BLOB),
          QString::fromLocal8Bit(name + " at " + revision));
    const Git<git_object> ownedBlob(blob);
    const auto* content = reinterpret_cast<const git_blob*>(blob);
    // The bytes are copied into the QByteArray before ownedBlob frees the blob on return.
    return QByteArray(static_cast<const char*>(git_blob_rawcontent(content)),
                      static_cast<qsizetype>(git_blob_rawsize(content)));
}

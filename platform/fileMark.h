#pragma once

#include <QString>

// New-file mark on Linux: the extended attribute "user.lorvi.new" holds the file's size and
// modification time when it was marked; the mark counts only while both still match, so a
// rewrite clears it. It moves with rename.
namespace fileMark {

enum class Result {
    Ok,           // done
    Missing,      // the file does not exist
    Unsupported,  // the file system refuses extended attributes
    Failed        // any other error
};

extern const char* const attrName;  // "user.lorvi.new"

Result setNew(const QString& path);
Result clearNew(const QString& path);
// True when marked and unchanged since; result (optional) tells why not.
bool isNew(const QString& path, Result* result = nullptr);

}  // namespace fileMark

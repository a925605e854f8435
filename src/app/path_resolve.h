#pragma once
// Turning the first command-line argument into the path of the save to open,
// and paths between the window's text and the bytes the system's calls take.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <string>

namespace kestrow::gui {

// A path's bytes as text. Linux names are bytes, not text: a name written on a
// Japanese Windows arrives in Shift_JIS. UTF-8 sequences become their
// characters; every byte that is not part of one becomes U+DC80 + (byte -
// 0x80), a lone surrogate no real name holds, so NativePath gives the bytes
// back exactly. (QFile::decodeName would turn such bytes into U+FFFD, for
// good.)
QString PathFromNative(const QByteArray& bytes);
// The bytes of a path made by PathFromNative (or typed), for the system's calls.
std::string NativePath(const QString& path);
// True when the path holds a byte that is not text (see PathFromNative).
bool HoldsRawBytes(const QString& path);
// The path with each such byte shown as U+FFFD, for display and for matching
// (a regular expression takes no lone surrogates).
QString ShownPath(const QString& path);

// The path of a local file's address (file:///...) as PathFromNative gives
// it: the address carries the name's bytes percent-encoded, and
// QUrl::toLocalFile would decode them as UTF-8, a Shift_JIS name into U+FFFD.
QString PathFromFileUrl(const QUrl& url);

// The argument made absolute against the current directory. Linux has no
// short names to expand; a bare file name names a file in the current directory.
QString ResolveLongPath(const QString& path);

// Whether a regular file (not a directory) exists at path.
bool IsExistingFile(const QString& path);

// The names of a folder's entries, each as PathFromNative gives it; none when
// the folder cannot be read.
QStringList NamesInFolder(const QString& folder);

}  // namespace kestrow::gui

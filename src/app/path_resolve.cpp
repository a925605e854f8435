#include "app/path_resolve.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kestrow::gui {

namespace {

constexpr char16_t kRawByteBase = 0xDC00;

// The length of the valid UTF-8 sequence that starts at bytes[i], or 0.
int Utf8SequenceAt(const QByteArray& bytes, qsizetype i) {
  const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = at(i);
  if (lead < 0x80) return 1;
  int length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > bytes.size()) return 0;
  for (int k = 1; k < length; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (at(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and numbers past Unicode are no text either.
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

bool IsRawByte(QChar c) { return c.unicode() >= kRawByteBase + 0x80 && c.unicode() <= kRawByteBase + 0xFF; }

}  // namespace

QString PathFromNative(const QByteArray& bytes) {
  QString text;
  for (qsizetype i = 0; i < bytes.size();) {
    const int length = Utf8SequenceAt(bytes, i);
    if (length == 0) {
      text.append(QChar(static_cast<char16_t>(kRawByteBase + static_cast<unsigned char>(bytes[i]))));
      ++i;
    } else {
      text.append(QString::fromUtf8(bytes.constData() + i, length));
      i += length;
    }
  }
  return text;
}

std::string NativePath(const QString& path) {
  std::string bytes;
  qsizetype from = 0;
  const auto flush = [&](qsizetype to) {
    if (to > from) bytes += path.mid(from, to - from).toStdString();
  };
  for (qsizetype i = 0; i < path.size(); ++i) {
    if (!IsRawByte(path[i])) continue;
    flush(i);
    bytes += static_cast<char>(path[i].unicode() - kRawByteBase);
    from = i + 1;
  }
  flush(path.size());
  return bytes;
}

bool HoldsRawBytes(const QString& path) { return std::any_of(path.begin(), path.end(), IsRawByte); }

QString PathFromFileUrl(const QUrl& url) {
  // An address naming another host keeps Qt's form for it (//host/path).
  if (!url.host().isEmpty()) return url.toLocalFile();
  return PathFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString ShownPath(const QString& path) {
  QString shown = path;
  std::replace_if(shown.begin(), shown.end(), IsRawByte, QChar(QChar::ReplacementCharacter));
  return shown;
}

QString ResolveLongPath(const QString& path) {
  if (path.isEmpty()) return QString();
  // Not cleaned: ".." after a symbolic link means what the kernel says it means.
  if (QDir::isAbsolutePath(path)) return path;
  QString folder = PathFromNative(QFile::encodeName(QDir::currentPath()));
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder + path;
}

bool IsExistingFile(const QString& path) {
  std::error_code error;
  return !path.isEmpty() && std::filesystem::is_regular_file(std::filesystem::path(NativePath(path)), error);
}

QStringList NamesInFolder(const QString& folder) {
  QStringList names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(NativePath(folder), error), end; !error && it != end;
       it.increment(error))
    names << PathFromNative(QByteArray::fromStdString(it->path().filename().string()));
  return names;
}

}  // namespace kestrow::gui

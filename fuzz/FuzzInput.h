#pragma once

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

// Writes the fuzzer's bytes into `file`, a fresh temporary file, so they can be opened by path;
// false when no such file can be made.
inline bool writeFuzzInput(QTemporaryFile &file, const std::uint8_t *bytes, std::size_t size)
{
    if (!file.open())
        return false;
    file.write(reinterpret_cast<const char *>(bytes), static_cast<qint64>(size));
    file.flush();
    return true;
}

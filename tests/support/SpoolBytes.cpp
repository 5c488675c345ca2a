/*
 * Moves recordings between in-memory byte arrays and RecordingSpool, for round-trip checks.
 */
#include "support/SpoolBytes.h"

std::shared_ptr<const RecordingSpool> spoolOf(const QByteArray &frames)
{
    auto spool = std::make_shared<RecordingSpool>();
    // nullptr rather than a partly filled spool when the spool is not usable or the append fails.
    if (!spool->ok() || !spool->append(frames))
        return nullptr;
    return spool;
}

QByteArray spooledBytes(const RecordingSpool &spool)
{
    QByteArray bytes;
    spool.readPieces([&bytes](const QByteArray &piece) {
        bytes += piece;
        return true;
    });
    return bytes;
}

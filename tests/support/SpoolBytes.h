#pragma once

// Recordings kept in spools, to and from bytes in memory.

#include "sound/RecordingSpool.h"

#include <QByteArray>

#include <memory>

// A spool holding `frames`; empty when the temporary folder takes no file.
std::shared_ptr<const RecordingSpool> spoolOf(const QByteArray &frames);

// Every byte the spool holds, in order.
QByteArray spooledBytes(const RecordingSpool &spool);

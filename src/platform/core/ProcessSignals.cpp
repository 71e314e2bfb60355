/*
 * Ignores SIGXFSZ, so an oversized write returns an error instead.
 */
#include "platform/core/ProcessSignals.h"

#include <csignal>

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

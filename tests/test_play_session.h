// The driver of the built program lives in pipe_session.h; this name remains for the files that still include it.
#pragma once

#include "pipe_session.h"

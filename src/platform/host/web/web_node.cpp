// SPDX-License-Identifier: GPL-3.0-or-later
// web_node.cpp -- the program under Node: no page, so no window host; it
// runs headless (an input script, or FIZZPOP_HOST=headless).
#include "platform/host.h"

const Host* host_web() { return nullptr; }

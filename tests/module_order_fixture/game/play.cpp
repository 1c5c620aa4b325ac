// Keeps to the order: its own folder, lower folders, its door.
#include <cstdio>
#include "game/play.h"
#include "play_local.h"
#include "text/console.h"
#include "platform/dos.h"

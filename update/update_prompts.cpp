#include "window/main_window.h"

void Main::auto_update()
{
}

void Main::manual_update()
{
}

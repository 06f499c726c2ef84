#pragma once

namespace toolkit {

// Makes the application's widget style the platform's own with the
// toolkit's pictures for the month arrows of calendars, so a date picker
// looks the same on every desktop and its creation does not search the icon
// theme (a search through every folder of an uncached theme). Once, after
// the application object exists; later calls do nothing.
void useWidgetStyle();

} // namespace toolkit

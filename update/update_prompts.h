#pragma once

#include "core/json.h"

#include <QUrl>

#include <functional>
#include <optional>

// The address "Şimdi İndir" opens for a feed's download_url: a non-empty
// text that reads as an http or https URL with a host. Nothing else is
// handed to the system, since a file: or custom-scheme address that came
// over the network could start a program.
std::optional<QUrl> browser_url(const Json &url);

// Hands an address to the user's default browser (QDesktopServices by
// default). Tests put a recorder in its place; an empty function brings the
// default back.
using UrlOpener = std::function<void(const QUrl &)>;
void set_url_opener(UrlOpener opener);

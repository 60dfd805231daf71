#pragma once

#include "core/json.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// How much of the feed's values the update prompt shows, so that it never
// grows past the screen and its buttons stay within reach.
inline constexpr int max_message_characters = 1000;
inline constexpr int max_message_lines = 15;
inline constexpr int max_version_characters = 100;

// `text` when it has at most `max_characters` characters (as the user sees
// them: a letter with its accents, an emoji) in at most `max_lines` lines;
// else as much as fits, followed by "…".
QString cut_for_prompt(const QString &text, int max_characters, int max_lines);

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

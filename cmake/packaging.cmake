# Packages of the installed tree (set up by the release work).

# Sanitizer builds of the whole tree (set up by the reliability work).

// The version feed check.

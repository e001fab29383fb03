// Tests of the window on Windows, run under wine with an X display.

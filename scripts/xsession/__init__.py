"""A private desktop session for the end-to-end tests, by concern: processes (the processes a test
starts, and its waits), displays (Xvfb with a window manager, or weston, and the user's input on
each), bus (the window read over the accessibility bus), layout (the designed layout), session
(the program in its session with its buses, as a case drives it), scenarios (the case two drivers
share) and driver (a driver's command line). python3 -m xsession xvfb starts a display for the
scripts. Run with this folder's parent on PYTHONPATH."""

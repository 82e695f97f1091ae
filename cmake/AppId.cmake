# The program's one reverse-DNS name. The desktop entry, the icons and the
# AppStream metadata are named by it, and the window gives it to the desktop
# (the Wayland app id), which finds the window's entry and icon by it.
set(ARCCOS_APP_ID io.github.arccos_bench.ArcCosBench)

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>AudioRecorder</name>
    <message>
        <source>No audio input device available.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChordInjector</name>
    <message>
        <source>no way to send the paste keys here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>then %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the focused window from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the focused window is not known here, so every paste is sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the paste keys cannot be sent right now (%1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Push-to-talk dictation: hold the dictation key, speak, and the text is typed where you are writing. Without options, Sayvane starts (or, when it already runs, opens its Settings).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Say what dictation needs on this desktop, and whether it has it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tell the running Sayvane that the dictation key went down.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tell the running Sayvane that the dictation key went up.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start a dictation in the running Sayvane, or end the one running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel the running Sayvane&apos;s dictation, as Escape does.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected argument “%1”.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose one of %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Config</name>
    <message>
        <source>Right Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Super</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Ctrl</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fn (if your keyboard reports it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold to talk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press to start / stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On-device (private)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OpenAI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Groq</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom (OpenAI-compatible)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your settings file was a link to %1, which could not be made again in the new place; its settings were copied to %2, so changes no longer reach %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Two settings files were found; the newer one, from %1, is in use, and the other was kept as %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfigFile</name>
    <message>
        <source>%1 is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a link to %2, which is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfigTable</name>
    <message>
        <source>Model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore taps shorter than</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-stop after</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dictation key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>API key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Base URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom words &amp; names</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove filler words (um, uh, erm)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free memory when idle for</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play sound cues when recording starts/stops</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for updates automatically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a space after each dictation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep the microphone ready</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep listening after release</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EvdevPermissionProbe</name>
    <message>
        <source>Under Wayland, Sayvane hears its key by reading the keyboards in /dev/input, which takes membership of the “input” group: run “sudo usermod -aG input $USER”, then log out and back in. Be aware that every program you run can then read every key typed on this computer, passwords included. Without it, bind “sayvane --press” and “sayvane --release” (or “sayvane --toggle”) to a key in your desktop&apos;s keyboard shortcuts.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Languages</name>
    <message>
        <source>Auto-detect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chinese (中文)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bahasa Melayu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bahasa Indonesia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tamil (தமிழ்)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hindi (हिन्दी)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Japanese (日本語)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korean (한국어)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thai (ไทย)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vietnamese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filipino</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>French</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>German</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Russian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arabic (العربية)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swedish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bengali (বাংলা)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Urdu (اردو)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Telugu (తెలుగు)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Malayalam (മലയാളം)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kannada (ಕನ್ನಡ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Punjabi (ਪੰਜਾਬੀ)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PermissionFixer</name>
    <message>
        <source>Microphone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open your desktop&apos;s sound settings and check that the right input is selected and not muted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keyboard access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane hears its key and pastes text through the X11 session it runs in. Under Wayland it needs access to /dev/input instead. Log in to an X11 session (or give Sayvane access to /dev/input), then relaunch Sayvane.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlatformLoader</name>
    <message>
        <source>turned off by SAYVANE_BACKENDS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no backend named “%1” for this service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>this Wayland session has no X server (XWayland) to work through</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no X display here; log in to an X11 session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>this build has no X11 support; rebuild with SAYVANE_WITH_X11=ON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the X display offers no XInput 2; global keys need XInput 2.0 or later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the X display offers no XTEST, so no paste can be sent; the text stays on the clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no X11 clipboard here (the windows run on “%1”); transcripts cannot be handed over</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no screen to show the pill on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the system bus cannot be reached, so a wake from sleep goes unnoticed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>this build has no PulseAudio support; rebuild with SAYVANE_WITH_PULSEAUDIO=ON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>through XWayland: only keys typed into X11 windows are heard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 keyboard in %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 keyboards in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no keyboard in %1 may be read by this user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no keyboard found in %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the dictation key works only through “sayvane --press” and “--release” bound to a key in the desktop&apos;s shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>without XWayland the pill cannot float above other windows here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no screen to show notices on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the session bus cannot be reached, so there is no notification service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no way to send the paste keys on this desktop (%1). On sway, Hyprland and other wlroots desktops install “wtype”; on GNOME and KDE install xdg-desktop-portal with the desktop&apos;s portal and allow remote control when asked; anywhere, write access to /dev/uinput (the “input” group or a udev rule) works too</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the compositor&apos;s window list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XWayland, for X11 windows only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the Wayland compositor cannot be reached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the compositor offers no clipboard control (wlr data-control)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no Wayland compositor to talk to here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the compositor has no seat, so there is no clipboard to hand the text to</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlatformTexts</name>
    <message>
        <source>Cancelled — computer went to sleep</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane could not create its keyboard listener. Make sure it runs in an X11 session (or has access to /dev/input under Wayland), then relaunch.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The microphone is delivering pure silence, which usually means the input is muted or the wrong input is selected. Check the input in your sound settings, then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane still cannot listen to the keyboard. Global keys need an X11 session (or access to /dev/input under Wayland). Log in to such a session, then relaunch Sayvane.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server not found. Install whisper.cpp&apos;s whisper-server, or set its path in Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server keeps crashing — see %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Super</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Ctrl</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fn (if your keyboard reports it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hold Right Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tip: most PC keyboards handle Fn inside the keyboard and never report it; pick another key if nothing happens.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“Fix” relaunches Sayvane and checks again — if keys still are not heard, log in to an X11 session or give Sayvane access to /dev/input.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Everything runs on this computer — no audio or text ever leaves the machine.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fast, private dictation for your desktop.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GNOME shows tray icons only with the AppIndicator extension: install gnome-shell-extension-appindicator and turn it on in Extensions. Until then, start Sayvane again from the application menu to open its Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This desktop shows no tray icons (it has no StatusNotifierItem host or system tray). Start Sayvane again from the application menu to open its Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fn is not offered: its key code lies beyond what the window system reports to programs, so it could never start a dictation.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordingIndicator</name>
    <message>
        <source>Listening…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcribing…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RemoteTranscriber</name>
    <message>
        <source>The transcription by %1 took longer than %2 seconds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection to %1 stalled for %2 seconds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 sent an answer larger than %2 MB.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 redirected the request to %2; the recording was not sent there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty response from %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 request failed (HTTP %2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the base URL for the custom provider in Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add your %1 API key in Settings.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReplacedValue</name>
    <message>
        <source>%1 could not be used; it is left out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was %2; it is left out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 could not be used; %2 is used instead</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was %2; %3 is used instead</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SelfCheck</name>
    <message>
        <source>ready through the trigger only (“sayvane --press” and “--release”, or “--toggle”, bound to a key in the desktop&apos;s shortcuts)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none — %1 (looked at %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (present)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (missing)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not used (provider %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>present</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>missing — add it in Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>needs an X11 session with XInput2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unavailable — %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>absent — %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not possible yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ready</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>open Settings and choose your settings again; the defaults are in use (see the config line above)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>install whisper-server for this user with %1 (needs git, cmake, make and a C++ compiler), or set its path in Settings → Engine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scripts/install-whisper-server.sh from Sayvane&apos;s sources</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>get a speech model: start Sayvane, which downloads %1 when none is there, or pick one in Settings → Model (models go into %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>add your %1 API key in Settings → Transcription, or choose On-device there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>connect a microphone, or choose an input in your sound settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>make the dictation key work: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>changes cannot be saved: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>open Settings and choose these again, their defaults are in use: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>make room on the disk of %1, or make it writable, so that changes to the settings are kept</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>In use</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TranscriberProblem</name>
    <message>
        <source>whisper-server not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No model yet — downloading (%1 %)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No model yet — download one in Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Engine stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add your %1 API key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Engine problem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Engine: whisper-server not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Engine: no model yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: add API key in Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Engine: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>problem</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TriggerClient</name>
    <message>
        <source>Sayvane cannot be reached: this session has no D-Bus session bus.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane is not running. Start it first (from the application menu, or with “sayvane”), then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane did not answer: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UinputChordSender</name>
    <message>
        <source>a virtual keyboard of the kernel; it types key positions, so on layouts whose V is not where QWERTY has it another key is pressed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the virtual keyboard is still being set up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be written (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the virtual keyboard could not be made (%1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WhisperModel</name>
    <message>
        <source>Large v3 Turbo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Best accuracy, all languages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Large v3 Turbo (compact)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Near-best accuracy, smaller &amp; faster to download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Small (Multilingual)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Good accuracy in 90+ languages, very fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Small (English)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Good accuracy, very fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Base (English)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fastest, lighter accuracy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The current model (%1) is English-only. Switch to a multilingual model below (Large v3 Turbo handles Chinese, Malay, Tamil and 90+ others).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WindowKeeper</name>
    <message>
        <source>Sayvane Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome to Sayvane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Sayvane</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WtypeChordSender</name>
    <message>
        <source>the compositor offers no virtual keyboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wtype is not installed (install the “wtype” package)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Sayvane is already running; its Settings window opens.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::AboutView</name>
    <message>
        <source>Version %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Made by &lt;b&gt;the Sayvane maintainers&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>© 2026 the Sayvane maintainers. All rights reserved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Licensed under the GNU GPL v3 or later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no audio leaves your machine.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>your audio is sent to %1 to be transcribed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold a key, speak, and your words appear —</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::AppDelegate</name>
    <message>
        <source>Accessibility permission needs a reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable “Check for updates automatically” in Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable “Check for updates automatically” in Settings, or download the latest version from %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update checks are turned off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You&apos;re up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane %1 is the latest version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane has no tray icon on this desktop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model download failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t check for updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server was not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Welcome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane could not save your settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::ConfigStore</name>
    <message>
        <source>Your settings file could not be read; it was kept as %1 and the defaults are in use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your settings file could not be read and the defaults are in use; changes are not saved while it is there (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your settings file could not be read; it is left as it is at %1, and the next start keeps it aside and uses the defaults</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some of your settings could not be used; each of these was replaced, and your other settings are kept:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane could not read its settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane could not use some of its settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane moved its settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your change was not saved: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::DictationController</name>
    <message>
        <source>Cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not listen for the hotkey</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not start recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane can&apos;t hear anything</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Didn&apos;t hear anything</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcription failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inserted ✓</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No text field — copied to clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled — microphone changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too short to transcribe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Didn&apos;t catch that</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording from the default microphone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The input chosen in Settings (%1) is not connected, so Sayvane records from the system default until it is back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane could not paste the text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No clipboard here — the text is in the tray menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copied to clipboard — press Ctrl+V to paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That recording could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its file is missing or damaged, so it cannot be transcribed again. It is no longer offered in the menu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not pasted: the window changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not pasted: the clipboard changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your text is on the clipboard — the window you dictated into is no longer in front</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste it with Ctrl+V where it belongs, or pick it from Recent Dictations in the tray menu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A key was still held — text copied to the clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copied to clipboard — the window changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The clipboard changed — nothing pasted, the text is in the tray menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copied to clipboard — a Sayvane window has the focus</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::DictationPage</name>
    <message>
        <source>Dictation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dictation key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom words &amp; names</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Names and jargon Whisper should recognize, e.g. “Orvanel, Sayvane, VMX”. Comma-separated.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove filler words (um, uh, erm)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore taps shorter than</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-stop after</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep the key held while you speak; release to insert the text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press once to start, speak as long as you like, press again to finish. Click ✕ on the pill to discard.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1m %2s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a space after each dictation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In your keyboard layout this key is AltGr, which types characters such as @ together with other keys. A hold that types a character starts no dictation; Right Ctrl or Right Super avoids the clash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep the microphone ready</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>While this is on, the microphone stays open, so the first word you say with the key-press is kept whole.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep listening after release</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::EngineInstaller</name>
    <message>
        <source>The installer is missing from this copy of Sayvane (install-whisper-server.sh).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not run the installer: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The installer stopped unexpectedly.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The installer ended with exit code %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::EnginePage</name>
    <message>
        <source>Engine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free memory when idle for</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restart Engine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>15 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 hour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searched in this order: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose whisper-server…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose whisper-server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic — searches %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::GeneralPage</name>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play sound cues when recording starts/stops</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Launch at login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for updates automatically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update checks fetch a small version file from %1 once a day. No audio, text, or personal data is ever sent.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::IndicatorCancelButton</name>
    <message>
        <source>Cancel dictation</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::InlineConfirmation</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::LoopbackHttpClient</name>
    <message>
        <source>The answer&apos;s headers are too long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer is not HTTP.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer&apos;s transfer encoding is not supported.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::ModelDownloader</name>
    <message>
        <source>Not enough disk space for the model: %1 needed, %2 free.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server sent a web page instead of the model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server sent something that is not a whisper model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk is full: the model needs %1 of free space.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download stalled: no progress for %1 seconds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server sent an empty file instead of the model.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download failed (HTTP %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not say how large the model is, so the download cannot be checked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download was cut short: %1 of %2 arrived.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download failed (HTTP 0)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::ModelPage</name>
    <message>
        <source>Model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Models Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse all models…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Models marked (English) are English-only. Drop any ggml .bin file into the models folder to use it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete %1? Its file is removed from the models folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::PermissionsPage</name>
    <message>
        <source>Permissions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fix Microphone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accessibility</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fix Accessibility</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not requested yet — click Enable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restricted by a management profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Denied or stuck — use Reset &amp; Relaunch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Granted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needed for the dictation key and text insertion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System default (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (not connected)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::SettingsView</name>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dismiss the notice about the settings file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::TextInjector</name>
    <message>
        <source>The paste keys could not be sent to the focused window.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::TranscriptionPage</name>
    <message>
        <source>Transcription</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>API key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Base URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your audio is sent to %1 for transcription. Keys are stored in Sayvane&apos;s config file, readable only by your user account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio will leave this computer: each recording is sent to %1 over the internet for transcription.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::TrayMenu</name>
    <message>
        <source>Update available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starting engine…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mic: —</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent Dictations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restart Engine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Sayvane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit Sayvane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold %1 to dictate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press %1 to start/stop dictating</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading model (%1)…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ready — %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Idle — wakes on dictation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ready — %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update to %1 →</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mic: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no input device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No dictations yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click to copy the full text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copied ✓</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System default (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry last recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed Recordings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 — %2 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click to transcribe it again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Recordings Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No clipboard ✗</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starting the engine again (%1)…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore earlier clipboard</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::UpdateChecker</name>
    <message>
        <source>This build has no address to check for updates.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer was larger than a version manifest.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer was not a version manifest.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server did not answer within %1 seconds.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::WelcomeView</name>
    <message>
        <source>Welcome to Sayvane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fast, private dictation. Three quick steps and you&apos;re talking.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fix…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow the microphone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable Accessibility (for the dictation key)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get the speech model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Then click into any text field, &lt;b&gt;%1&lt;/b&gt;, and speak.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Release to insert your words. Change the key anytime in Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Dictating</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finish Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install the speech engine (whisper-server)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install whisper-server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose whisper-server…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose whisper-server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installation log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2%)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server was not installed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fast, private dictation. Four quick steps and you&apos;re talking.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::WhisperEngine</name>
    <message>
        <source>Stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading model…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ready</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Idle — model unloaded (wakes on use)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No model installed yet. Open Settings to download one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not launch whisper-server: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server did not become ready in time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port %1 is in use by another program — choose another port in Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server crashed — restarting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcription engine is not ready yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model took too long to load.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcription engine is not ready.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The transcription took longer than %1 seconds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server sent an answer larger than %1 MB.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server redirected the request to %1; it was not sent there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server failed (HTTP %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server failed (HTTP %1): %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected response from whisper-server.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::portal::RemoteDesktopChordSender</name>
    <message>
        <source>there is no session bus to reach the desktop&apos;s portal on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no desktop portal runs (install xdg-desktop-portal and the desktop&apos;s portal)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the desktop&apos;s portal offers no remote control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the desktop&apos;s remote-control portal offers no keyboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the desktop&apos;s portal did not answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the RemoteDesktop portal; the desktop may ask once to allow remote control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the RemoteDesktop portal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the desktop has not allowed remote control yet; answer the request it shows (Sayvane asks when it starts)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the desktop&apos;s portal refused %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remote control was not allowed on this desktop (Sayvane asks again when it starts)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the desktop&apos;s portal could not start remote control (answer %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remote control was allowed without the keyboard (Sayvane asks again when it starts)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the desktop ended the remote-control session</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::wayland::DataControlClipboard</name>
    <message>
        <source>the compositor offers no clipboard control for this seat</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::window::NoticeWindow</name>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>

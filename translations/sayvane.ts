<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>AppProfile</name>
    <message>
        <source>Terminals</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AudioChooser</name>
    <message>
        <source>this build has no PulseAudio support; rebuild with SAYVANE_WITH_PULSEAUDIO=ON</source>
        <translation type="unfinished"></translation>
    </message>
</context>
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
    <name>ClipboardChooser</name>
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
    <message>
        <source>no X11 clipboard here (the windows run on “%1”); transcripts cannot be handed over</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no clipboard: this desktop lets other programs set it only through XWayland, which is not running; nothing can be pasted</source>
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
    <message>
        <source>If it fails, use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Engine threads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Faster short dictations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replacements</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spoken punctuation (English)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean up the text with a language model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean-up service URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean-up model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean-up instructions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean-up may take</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application profiles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep a history of dictations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep dictations for</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep at most</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type the text instead of pasting it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type the text when pasting is not possible</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dictation keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Graphics device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcribe while I speak</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the words as they come</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep recordings for</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use the terminal paste keys for</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EngineDevice</name>
    <message>
        <source>Processor (CPU)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (graphics card)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EvdevPermissionProbe</name>
    <message>
        <source>Under Wayland, Sayvane hears its key by reading the keyboards in /dev/input, which takes membership of the “input” group: run “sudo usermod -aG input $USER”, then log out and back in. Be aware that every program you run can then read every key typed on this computer, passwords included. Without it, bind “sayvane --press” and “sayvane --release” (or “sayvane --toggle”) to a key in your desktop&apos;s keyboard shortcuts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a keyboard in %1 that this user may read</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FallbackTranscriber</name>
    <message>
        <source>%1 could not take over: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GgmlModelFile</name>
    <message>
        <source>The model file ends inside its data: the download was cut short.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is not a whisper model.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model&apos;s header is damaged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model&apos;s data is damaged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model holds data of a kind Sayvane cannot check.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model holds more data than its header describes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model file ends after %1 of its %2 parts: the download was cut short.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GlobalShortcutsPermissionProbe</name>
    <message>
        <source>the desktop&apos;s global shortcuts (the GlobalShortcuts portal)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KeyRecorder</name>
    <message>
        <source>Modifiers together need another key, such as Ctrl+Alt+Space.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The left and right mouse buttons cannot start dictation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This key cannot start dictation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 types text on its own, so it will not type as usual any more.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is already taken by another program</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KeysChooser</name>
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
        <source>the X display offers no XInput 2; global keys need XInput 2.0 or later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>through XWayland: only keys typed into X11 windows are heard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GlobalShortcuts: “Dictate (hold)” and “Dictate (toggle)”, bound at start; the keys are set in the desktop&apos;s shortcut settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the desktop offers no GlobalShortcuts portal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no GlobalShortcuts portal on this desktop</source>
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
    <name>ModelTimings</name>
    <message>
        <source>%1 s</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NoticesChooser</name>
    <message>
        <source>no screen to show notices on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the session bus cannot be reached, so there is no notification service</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PasteChooser</name>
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
        <source>the X display offers no XTEST, so no paste can be sent; the text stays on the clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the Wayland compositor cannot be reached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is no clipboard to paste from, so remote control is not asked for</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KWin&apos;s window list</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PillChooser</name>
    <message>
        <source>without XWayland the pill cannot float above other windows here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no screen to show the pill on</source>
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
        <source>whisper-server not found. Install whisper.cpp&apos;s whisper-server, or set its path in Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server keeps crashing — see %1</source>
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
    <name>PortalTextTyper</name>
    <message>
        <source>no remote-control session of the desktop&apos;s portal</source>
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
    <message>
        <source>Press again to stop</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RemoteProbe</name>
    <message>
        <source>Its health check says it is well.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its health check fails (HTTP %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 did not answer within %2 seconds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot reach %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 redirects to %2; Sayvane sends nothing there. Check the base URL.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is reachable and needs an API key.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is reachable but did not accept the API key%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No API key is needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is reachable; it lists no models.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 is reachable and offers %n model(s).</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>%1 is reachable but lists no models; type the model name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 answered the model list with HTTP %2%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the base URL for the custom provider in Settings.</source>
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
    <message>
        <source>The recording (%1 MB) is larger than %2 accepts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has nothing at %2 (HTTP 404). Check the base URL in Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server does not have model %1 — choose one of %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The recording (%1 MB) is larger than the %2 MB %3 accepts; it was not sent.</source>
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
    <name>ReplacementFile</name>
    <message>
        <source>Line %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” is not a language code such as [de].</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“=&gt;” is missing between what is said and what is written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing is said before “=&gt;”.</source>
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
    <message>
        <source>%1 (present, from the models folder; the configured %2 is missing)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>get a speech model: pick one in Settings → Model, or copy a ggml model into %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>replace %1, which is not a whole model: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the desktop has not bound them yet</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ServiceChoice</name>
    <message>
        <source>turned off by SAYVANE_BACKENDS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no backend named “%1” for this service</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SessionOffer</name>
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
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>In use</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SleepChooser</name>
    <message>
        <source>the system bus cannot be reached, so a wake from sleep goes unnoticed</source>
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
    <name>TranscriptPipeline</name>
    <message>
        <source>Clean-up took too long — pasted as spoken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean-up service not confirmed in Settings — pasted as spoken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean-up failed — pasted as spoken</source>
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
    <message>
        <source>Sayvane cannot be reached: another program holds its name “%1” on the session bus.</source>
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
    <name>WaitTimes</name>
    <message>
        <source>no dictation logged yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 ms (engine %2 ms, Sayvane %3 ms)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>release to text, last %n dictation(s): </source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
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
    <name>WtypeTextTyper</name>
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
    <name>X11PermissionProbe</name>
    <message>
        <source>raw key events from the X server (XInput 2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The X server offers Sayvane no raw key events (XInput 2.0 or later), so it cannot hear its key. Log in to a desktop session whose X server has XInput 2, or bind “sayvane --press” and “sayvane --release” (or “sayvane --toggle”) to a key in your desktop&apos;s keyboard shortcuts.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Sayvane is already running; its Settings window opens.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane is already running (process %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane is already running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another program (%1) holds Sayvane&apos;s name on the session bus, so “sayvane --press” and the desktop&apos;s key bindings cannot reach this Sayvane. Its own key works as usual.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane cannot be reached on the session bus</source>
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
    <message>
        <source>Typing stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 characters were typed before a key was pressed or the focus moved. The whole text is in Recent Dictations.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane cannot hear the keyboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is already taken by another program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose another key in Settings, or free it in the other program.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The graphics card could not run the speech engine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server runs on the processor instead, which is slower: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sayvane could not switch to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1
Dictation goes on with %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::CleanupPage</name>
    <message>
        <source>Clean-up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean up the text with a language model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>llama.cpp server on this computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ollama on this computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other OpenAI-compatible service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean-up service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Service URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>as the service chooses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean-up model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none needed on this computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean-up API key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Instructions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean-up may take</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text will leave this computer: each dictation is sent to %1 over the network for clean-up.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off: the text is pasted as the engine wrote it, after the replacements.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the service&apos;s address, ending in /v1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The text stays on this computer. If the service does not answer within the time set, the text is pasted as spoken.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each dictation&apos;s text is sent to %1. The key is stored in Sayvane&apos;s config file, readable only by your user account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing is sent to %1 until you confirm it; until then the text is pasted as spoken.</source>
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
    <message>
        <source>Your clipboard could not be kept</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It held %1, too large for Sayvane to keep while it pastes (over 256 MB). After the paste that part of it is gone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Microphone stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Microphone stopped — transcribing what was said</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk is almost full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only %1 is free where Sayvane keeps your recordings until their text is delivered. Failed recordings stay until you retry or delete them (Failed Recordings in the tray menu).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 · by %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copied to clipboard</source>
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
    <message>
        <source>Helps the engine spell these words: names and jargon, e.g. “Orvanel, Sayvane, VMX”. Comma-separated.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type the text instead of pasting it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For programs that refuse or mangle a paste. The clipboard is left alone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type the text when pasting is not possible</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep a history of dictations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep dictations for</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep at most this many dictations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep at most</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the words as they come</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>While you speak, the pill shows the last words of what has been transcribed so far.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Or any key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Second key&apos;s activation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Second key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Here a key that is not a modifier on its own also reaches the application you are typing in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep recordings for</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recordings kept after their text is delivered can be transcribed again from the History window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App ids or window classes, comma-separated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use the terminal paste keys for</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a window dictated into lately</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No window dictated into yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Terminals paste with Ctrl+Shift+V. Sayvane knows the common ones; add others here by the app id or window class it saw.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change in System Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The desktop&apos;s shortcuts start dictation here; their keys are set in its own settings.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::EngineInstallPanel</name>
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
        <source>%1 (%2%)</source>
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
    <message numerus="yes">
        <source>Automatic (%n)</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Engine threads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Faster short dictations (may be less accurate)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Short recordings are computed with a window sized to them instead of a whole 30 seconds. Some models make more mistakes this way.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Graphics device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcribe while I speak</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A long dictation goes to the engine in pieces, cut where you pause, while you still speak, so that its text is ready soon after you let go.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install whisper-server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server was not installed: %1</source>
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
    <name>sayvane::HistoryKeeper</name>
    <message>
        <source>The history of dictations is no longer kept</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The dictations kept so far are still on disk. Delete them?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No clipboard ✗</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copied ✓</source>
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
        <source>That recording could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is no longer kept, so it cannot be transcribed again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcription failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing heard this time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcribed again ✓</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The dictation is no longer in the history</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::HistoryWindow</name>
    <message>
        <source>History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only this session&apos;s recent dictations are shown. To keep them, turn on “Keep a history of dictations” in Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search the dictations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dictations, newest first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No dictations yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy the chosen dictation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Insert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert the chosen dictation into the window focused before</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete the chosen dictation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete &amp;all…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete all dictations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No dictation matches the search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete all dictations?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every dictation in the history is deleted. This cannot be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model or service to transcribe with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Transcribe again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcribe the chosen dictation&apos;s recording again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcribed again:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other transcripts of the chosen dictation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Co&amp;py this one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy the chosen other transcript</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I&amp;nsert this one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert the chosen other transcript into the window focused before</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>(+%n other transcript(s))</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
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
    <name>sayvane::KeyBinding</name>
    <message>
        <source>Left Ctrl</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Ctrl</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Super</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Super</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Middle mouse button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mouse button %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::KeyRecorderField</name>
    <message>
        <source>Use it anyway</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press to choose a key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press the key you want…</source>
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
        <source>The download was cut short: %1 of %2 arrived.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download failed (HTTP 0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No internet connection — copy a ggml model into %1, or choose a remote service</source>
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
    <message>
        <source>Open Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Models folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 s of speech take %1 on this computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 takes %2 for 5 s of speech on this computer: %3 is faster.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 takes only %2 for 5 s of speech on this computer: %3 is more accurate and should still be quick.</source>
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
        <source>Input device</source>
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
    <message>
        <source>Keyboard access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Missing: the dictation key cannot be heard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Missing: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::ProfilesPage</name>
    <message>
        <source>As in the general settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application Profiles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application profiles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>window classes, comma-separated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a recent window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every terminal emulator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>as in the general settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile custom words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply the replacements</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language-model clean-up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile clean-up instructions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space after each dictation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save changes to the selected profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove the selected profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A dictation follows the first profile that names the window it goes into; any other window follows the general settings. Window classes are X11&apos;s WM_CLASS or a Wayland app id.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None seen yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>terminals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy it to the clipboard only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy only leaves the text on the clipboard for you to paste; typing sends it key by key, for programs that refuse a paste.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The dictated text</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::ReplacementsPage</name>
    <message>
        <source>(nothing)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replacements</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spoken punctuation in English: ǌomma”, Ǐull stop”, “question mark”, “new line”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When I say</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>new paragraph</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exactly this (line breaks too)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add replacement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save changes to the selected replacement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove the selected replacement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import replacements from a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export replacements to a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Replacements</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Replacements</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Applied to every dictation after it is transcribed, as whole words, whatever their case.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is larger than 1 MB; it is not a list of replacements.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n replacement(s) imported.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Lines left out:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n replacement(s) exported to %1.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>sayvane::Retranscriber</name>
    <message>
        <source>%1 (in use)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That model or service is no longer available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No engine could be started for %1.</source>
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
    <message>
        <source>Models the service offers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If it fails, use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its API key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio will leave this computer when %1 fails: such a recording is sent to %2 over the internet for transcription.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use %1 then</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing — say it failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recordings are sent to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Testing…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Groq bills every request as at least 10 seconds of audio, so a short dictation costs as much as a 10-second one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcribe while I speak</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A long dictation is sent in pieces, cut where you pause, while you still speak, so that its text is ready sooner. Off by default: several requests cost more than one, and some services bill a minimum for each (Groq bills at least 10 seconds per request).</source>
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
    <message>
        <source>History…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 recording, %1 on disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 recordings, %2 on disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete every failed recording; they cannot be transcribed again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Welcome…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::TriggerService</name>
    <message>
        <source>an unknown process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>process %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>process %1, “%2”</source>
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
        <source>Download</source>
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
        <source>The download failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server was not installed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keyboard access (for the dictation key)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fast, private dictation. One quick step and you&apos;re talking.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fast, private dictation. Two quick steps and you&apos;re talking.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dictation key:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dictation key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change in System Settings</source>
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
    <message>
        <source>%1 is too old: Sayvane needs whisper.cpp %2 or later (for --request-path).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server could not load %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server could not load %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it did not answer while loading the model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>whisper-server could not use the graphics card — starting it on the processor…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it ended with status %1 while loading the model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The request was cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::freedesktop::FreedesktopNotifier</name>
    <message>
        <source>no notification service answers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no notification service answers, and %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no notification service answers; desktop notifications once one does</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sayvane::portal::GlobalShortcutsKeySource</name>
    <message>
        <source>the shortcuts are not bound yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no key yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dictate (hold)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dictate (toggle)</source>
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
    <message>
        <source>the RemoteDesktop portal; the desktop asks once and keeps the answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the RemoteDesktop portal; the desktop asks to allow remote control, or says it started, at every start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remote control was refused; asked again at the next start</source>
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

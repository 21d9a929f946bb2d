"""What the headless-host scripts share: a private home for the host, and writing fixtures."""
import os


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def private_environment(root):
    """The environment with HOME, TMPDIR, the XDG folders and the session bus inside root."""
    env = dict(os.environ)
    for variable, folder in [("HOME", "home"), ("TMPDIR", "tmp"), ("XDG_DATA_HOME", "data"),
                             ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_DIRS", "system-data"),
                             ("XDG_CONFIG_DIRS", "system-config"),
                             ("XDG_RUNTIME_DIR", "runtime")]:
        os.makedirs(os.path.join(root, folder), mode=0o700)
        env[variable] = os.path.join(root, folder)
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(root, "no-bus")
    return env

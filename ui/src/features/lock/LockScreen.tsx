import { useEffect, useState } from "react";
import { Heart, Lock } from "lucide-react";
import { runCommand } from "../../store/run-command";
import { usePageStore } from "../../store/page-store";

const fieldStyle: React.CSSProperties = {
  width: "100%",
  padding: 12,
  borderRadius: 8,
  border: "1px solid var(--border)",
  background: "var(--bg-primary)",
  color: "var(--text-primary)",
  fontSize: 14,
  marginBottom: 10,
};

/**
 * First view after every start: sets up the master password when none
 * exists yet (setup mode), otherwise unlocks with it. Until the core says
 * whether a password exists, it is in unlock mode.
 */
export function LockScreen() {
  const setView = usePageStore((s) => s.setView);
  const setError = usePageStore((s) => s.setError);
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [needsSetup, setNeedsSetup] = useState<boolean | null>(null);

  useEffect(() => {
    runCommand<boolean>("check_has_master_password")
      .then((has) => setNeedsSetup(!has))
      .catch(() => {});
  }, []);

  const setupMode = needsSetup === true;

  async function submit() {
    if (setupMode) {
      if (password.length < 4) {
        setError("密码至少4位");
        return;
      }
      if (password !== confirmation) {
        setError("两次密码不一致");
        return;
      }
    }
    try {
      await runCommand(setupMode ? "setup_master_password" : "unlock", { password });
      setView("main");
    } catch (err) {
      setError(String(err));
    }
  }

  return (
    <div
      style={{
        height: "100vh",
        display: "flex",
        flexDirection: "column",
        alignItems: "center",
        justifyContent: "center",
        gap: 20,
        background: "var(--bg-primary)",
      }}
    >
      <div style={{ display: "flex", alignItems: "center", gap: 10, marginBottom: 8 }}>
        <Heart size={28} color="var(--accent)" />
        <h1 style={{ fontSize: 22, fontWeight: 700, color: "var(--text-primary)" }}>Mendora</h1>
      </div>
      <div
        style={{
          width: 340,
          background: "var(--bg-secondary)",
          borderRadius: 16,
          padding: 32,
          border: "1px solid var(--border)",
        }}
      >
        <div style={{ display: "flex", alignItems: "center", gap: 8, marginBottom: 16 }}>
          <Lock size={18} color="var(--text-secondary)" />
          <span style={{ fontSize: 14, fontWeight: 600 }}>{setupMode ? "设置主密码" : "输入密码解锁"}</span>
        </div>
        <input
          type="password"
          placeholder="输入密码"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !setupMode) void submit();
          }}
          style={fieldStyle}
        />
        {setupMode && (
          <input
            type="password"
            placeholder="确认密码"
            value={confirmation}
            onChange={(e) => setConfirmation(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") void submit();
            }}
            style={fieldStyle}
          />
        )}
        <button
          type="button"
          onClick={() => void submit()}
          style={{
            width: "100%",
            padding: 12,
            borderRadius: 8,
            border: "none",
            background: "var(--accent)",
            color: "#fff",
            fontSize: 14,
            fontWeight: 600,
            cursor: "pointer",
          }}
        >
          {setupMode ? "创建" : "解锁"}
        </button>
      </div>
    </div>
  );
}

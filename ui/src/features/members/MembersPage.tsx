import { useCallback, useEffect, useRef, useState } from "react";
import { Star } from "lucide-react";
import { runCommand } from "../../store/run-command";
import { usePageStore } from "../../store/page-store";
import { newId, nowIso } from "../../lib/values";
import { chooseCurrentMember } from "../../lib/members";
import type { FamilyMember } from "../../types";
import { PageFrame } from "../../components/PageFrame";
import { PrimaryButton } from "../../components/PrimaryButton";
import { List, ListRow } from "../../components/ListRow";
import { EmptyLine } from "../../components/EmptyLine";
import { EditorDialog } from "../../components/EditorDialog";
import { columnsStyle, editorFieldStyle } from "../../components/fieldStyles";
import { avatarOf, genders, relationshipLabel, relationships } from "./memberLabels";

function blankMember(): FamilyMember {
  return {
    id: "",
    name: "",
    gender: "male",
    birth_date: "",
    relationship: "self",
    is_default: false,
    created_at: "",
  };
}

/** Lists the family members; adds, edits and deletes them and chooses the default one. */
export function MembersPage() {
  const setError = usePageStore((s) => s.setError);
  const setCurrentMemberId = usePageStore((s) => s.setCurrentMemberId);
  const [members, setMembers] = useState<FamilyMember[]>([]);
  const [editor, setEditor] = useState<FamilyMember | null>(null);
  const [adding, setAdding] = useState(false);
  const live = useRef(true);

  const load = useCallback(async () => {
    try {
      const list = await runCommand<FamilyMember[]>("get_all_members");
      if (live.current) setMembers(list);
    } catch {
      // A failed load keeps the list as it was.
    }
  }, []);

  useEffect(() => {
    live.current = true;
    void load();
    return () => {
      live.current = false;
    };
  }, [load]);

  async function save() {
    if (!editor || editor.name === "") return;
    const now = nowIso();
    try {
      if (adding) {
        const member: FamilyMember = { ...editor, id: newId(), created_at: now, is_default: members.length === 0 };
        await runCommand("create_member", { member });
        if (member.is_default) setCurrentMemberId(member.id);
      } else {
        await runCommand("update_member", { member: editor });
      }
    } catch (err) {
      setError(String(err));
      return;
    }
    if (live.current) setEditor(null);
    await load();
  }

  async function remove(member: FamilyMember) {
    if (!window.confirm("删除成员将同时删除其所有健康记录，确定？")) return;
    try {
      await runCommand("delete_member", { id: member.id });
    } catch (err) {
      setError(String(err));
      return;
    }
    // The current member must exist: when it was deleted, the default member
    // (or the first one left, or none) takes its place.
    const store = usePageStore.getState();
    if (store.currentMemberId === member.id) {
      const rest = members.filter((m) => m.id !== member.id);
      store.setCurrentMemberId(chooseCurrentMember(rest)?.id ?? "");
    }
    await load();
  }

  /**
   * Marks `target` as the only default member: clears the flag of every
   * other default member in list order, waiting for each answer, then sets
   * it on `target`. The first failure stops the sequence; what was done stays.
   */
  async function makeDefault(target: FamilyMember) {
    try {
      for (const member of members) {
        if (member.is_default && member.id !== target.id) {
          await runCommand("update_member", { member: { ...member, is_default: false } });
        }
      }
      await runCommand("update_member", { member: { ...target, is_default: true } });
    } catch (err) {
      setError(String(err));
      return;
    }
    setCurrentMemberId(target.id);
    await load();
  }

  return (
    <PageFrame
      title="家庭成员"
      action={
        <PrimaryButton
          label="添加成员"
          onClick={() => {
            setEditor(blankMember());
            setAdding(true);
          }}
        />
      }
    >
      {members.length === 0 ? (
        <EmptyLine text="请添加至少一位家庭成员" />
      ) : (
        <List>
          {members.map((member) => (
            <ListRow
              key={member.id}
              onEdit={() => {
                setEditor(member);
                setAdding(false);
              }}
              onDelete={() => void remove(member)}
            >
              <div
                style={{
                  width: 36,
                  height: 36,
                  borderRadius: "50%",
                  background: "var(--accent-bg)",
                  display: "flex",
                  alignItems: "center",
                  justifyContent: "center",
                  fontSize: 16,
                  flexShrink: 0,
                }}
              >
                {avatarOf(member.gender)}
              </div>
              <div style={{ flex: 1, minWidth: 0 }}>
                <div style={{ display: "flex", alignItems: "center", gap: 6 }}>
                  <span style={{ fontSize: 14, fontWeight: 600 }}>{member.name}</span>
                  {member.is_default && (
                    <Star size={12} fill="var(--accent)" color="var(--accent)" aria-label="默认成员" />
                  )}
                  <span style={{ fontSize: 11, color: "var(--text-secondary)" }}>
                    {relationshipLabel(member.relationship)}
                  </span>
                </div>
                {member.birth_date !== "" && (
                  <div style={{ fontSize: 12, color: "var(--text-secondary)", marginTop: 2 }}>
                    出生: {member.birth_date}
                  </div>
                )}
              </div>
              {!member.is_default && (
                <button
                  type="button"
                  onClick={() => void makeDefault(member)}
                  style={{
                    fontSize: 11,
                    color: "var(--text-tertiary)",
                    border: "none",
                    background: "none",
                    cursor: "pointer",
                  }}
                >
                  设为默认
                </button>
              )}
            </ListRow>
          ))}
        </List>
      )}
      {editor && (
        <EditorDialog
          title={adding ? "添加成员" : "编辑成员"}
          width={360}
          onCancel={() => setEditor(null)}
          onSave={() => void save()}
        >
          <input
            placeholder="姓名"
            value={editor.name}
            onChange={(e) => setEditor({ ...editor, name: e.target.value })}
            style={editorFieldStyle}
          />
          <div style={columnsStyle(2)}>
            <select
              aria-label="性别"
              value={editor.gender}
              onChange={(e) => setEditor({ ...editor, gender: e.target.value })}
              style={editorFieldStyle}
            >
              {genders.map((g) => (
                <option key={g.value} value={g.value}>
                  {g.label}
                </option>
              ))}
            </select>
            <select
              aria-label="关系"
              value={editor.relationship}
              onChange={(e) => setEditor({ ...editor, relationship: e.target.value })}
              style={editorFieldStyle}
            >
              {relationships.map((r) => (
                <option key={r.value} value={r.value}>
                  {r.label}
                </option>
              ))}
            </select>
          </div>
          <label style={{ display: "block" }}>
            <span style={{ display: "block", fontSize: 12, color: "var(--text-secondary)" }}>出生日期</span>
            <input
              type="date"
              value={editor.birth_date}
              onChange={(e) => setEditor({ ...editor, birth_date: e.target.value })}
              style={editorFieldStyle}
            />
          </label>
        </EditorDialog>
      )}
    </PageFrame>
  );
}

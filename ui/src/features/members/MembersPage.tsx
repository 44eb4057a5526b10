import { useCallback, useEffect, useState } from "react";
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
import { useEditorDraft } from "../../components/useEditorDraft";
import { avatarOf, relationshipLabel } from "./memberLabels";
import { MemberEditor } from "./MemberEditor";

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
  const { draft, startAdding, startEditing, change, close } = useEditorDraft<FamilyMember>();

  const load = useCallback(async () => {
    try {
      setMembers(await runCommand<FamilyMember[]>("get_all_members"));
    } catch {
      // A failed load keeps the list as it was.
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  async function save() {
    if (!draft || draft.value.name === "") return;
    try {
      if (draft.adding) {
        const member: FamilyMember = {
          ...draft.value,
          id: newId(),
          created_at: nowIso(),
          is_default: members.length === 0,
        };
        await runCommand("create_member", { member });
        if (member.is_default) setCurrentMemberId(member.id);
      } else {
        await runCommand("update_member", { member: draft.value });
      }
    } catch (err) {
      setError(String(err));
      return;
    }
    close();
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
      action={<PrimaryButton label="添加成员" onClick={() => startAdding(blankMember())} />}
    >
      {members.length === 0 ? (
        <EmptyLine text="请添加至少一位家庭成员" />
      ) : (
        <List>
          {members.map((member) => (
            <ListRow
              key={member.id}
              onEdit={() => startEditing(member)}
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
      {draft && (
        <MemberEditor
          member={draft.value}
          adding={draft.adding}
          onChange={change}
          onCancel={close}
          onSave={() => void save()}
        />
      )}
    </PageFrame>
  );
}

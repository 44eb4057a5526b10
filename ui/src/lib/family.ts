// The family as the whole page sees it: loaded into the store, with the
// rule for which member is current.
import { runCommand } from "./api/run-command";
import { usePageStore } from "../store/page-store";
import type { FamilyMember } from "../types";

/**
 * The member that becomes current when none is: the first one marked
 * default in list order, else the first of the list; undefined for none.
 */
export function chooseCurrentMember(members: readonly FamilyMember[]): FamilyMember | undefined {
  return members.find((member) => member.is_default) ?? members[0];
}

/**
 * Loads the family into the store and makes sure the current member is one
 * of it (the default one when none is, or when the current one is gone).
 * Resolves with the list; a failed load keeps what the store held.
 */
export async function loadFamily(): Promise<FamilyMember[]> {
  const list = await runCommand("get_all_members");
  const store = usePageStore.getState();
  store.setMembers(list);
  if (!list.some((member) => member.id === store.currentMemberId)) {
    store.setCurrentMemberId(chooseCurrentMember(list)?.id ?? "");
  }
  return list;
}

/**
 * Loads the family after its data was replaced or merged from a backup: the
 * member that becomes current is the family's default one, as after an
 * unlock, since the one shown before may be gone or another person now.
 */
export async function reloadFamilyAfterRestore(): Promise<FamilyMember[]> {
  const list = await runCommand("get_all_members");
  const store = usePageStore.getState();
  store.setMembers(list);
  store.setCurrentMemberId(chooseCurrentMember(list)?.id ?? "");
  return list;
}

/** The current member's name; empty while none is current or the family is not loaded. */
export function useCurrentMemberName(): string {
  return usePageStore((s) => s.members.find((member) => member.id === s.currentMemberId)?.name ?? "");
}

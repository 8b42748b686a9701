import { classIdColor } from "../../game/gameTables";
import { classIconUrl } from "../../game/pictures";
import type { RunMember } from "../../api/cmsTypes";

/**
 * The group of a run: class icon and name per member, the leader (the run's guid) in bold. A run
 * sent without its guid names no leader, so no member is bold.
 */
export function GroupCell({
  members,
  leader,
}: {
  members: RunMember[] | null | undefined;
  leader: number | string | undefined;
}) {
  if (!Array.isArray(members) || members.length === 0) return <span className="text-neutral-500">—</span>;
  return (
    <div className="flex flex-wrap gap-x-3 gap-y-1">
      {members.map((m, i) => {
        const icon = m.className ? classIconUrl(m.className) : undefined;
        return (
          <span
            key={`${m.guid}-${i}`}
            title={m.className ?? ""}
            className="inline-flex items-center gap-1"
            data-testid="group-member"
          >
            {icon && <img src={icon} alt="" className="h-4 w-4 rounded-sm" />}
            <span
              className={leader !== undefined && m.guid === leader ? "font-bold" : "font-normal"}
              style={{ color: classIdColor(m.classId) }}
            >
              {m.name}
            </span>
          </span>
        );
      })}
    </div>
  );
}
